/*
 * Layout helpers for tab pages. TabPage lays out its controls in one or several left-aligned rows
 * and sets the widths of the file and send buttons. Free functions tint required fields, group
 * controls into margin-free rows and make date fields.
 */
#include "codes/ui/TabPage.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

namespace {
// The pink base colour of a required field that is empty or wrong.
const QColor kRequired(0xFF, 0xDD, 0xDD);
}

TabPage::TabPage(TabHost& host, const QString& name, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(name);
}

void TabPage::setRow(std::initializer_list<QWidget*> controls)
{
    // The layout installs itself on the page, so a page calls setRow or setRows once.
    auto* lay = new QHBoxLayout(this);
    for (QWidget* w : controls)
        lay->addWidget(w);
    lay->addStretch();
}

void TabPage::setRows(std::initializer_list<std::initializer_list<QWidget*>> rows)
{
    auto* lines = new QVBoxLayout(this);
    for (const auto& controls : rows) {
        auto* lay = new QHBoxLayout;
        for (QWidget* w : controls)
            lay->addWidget(w);
        lay->addStretch();
        lines->addLayout(lay);
    }
    lines->addStretch();
}

void TabPage::fileAndSend(QWidget* file, QWidget* send, bool on)
{
    // With sending on, the file and send buttons share the row at 255 px each. With it off, the
    // file button takes 431 px and the send button's width is left alone.
    file->setFixedWidth(on ? 255 : 431);
    if (on)
        send->setFixedWidth(255);
}

void paintRequired(QLineEdit* edit, bool ok)
{
    QPalette pal = edit->palette();
    // A valid field gets the application's base colour back, not the widget's current one, so a
    // field that was pink loses the tint.
    pal.setColor(QPalette::Base, ok ? QApplication::palette().color(QPalette::Base) : kRequired);
    edit->setPalette(pal);
    // True while the field still needs input, for code that checks the property rather than the
    // colour.
    edit->setProperty("required", !ok);
}

QWidget* controlRow(std::initializer_list<QWidget*> controls, const QString& name, bool leftAligned)
{
    // Created without a parent. The caller's layout gives it one when the row is added.
    auto* w = new QWidget;
    if (!name.isEmpty())
        w->setObjectName(name);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : controls)
        lay->addWidget(c);
    // Without the stretch, the controls share the whole line between them.
    if (leftAligned)
        lay->addStretch();
    return w;
}

QDateEdit* dateEdit(const QString& name)
{
    auto* d = named(new QDateEdit, name);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}
