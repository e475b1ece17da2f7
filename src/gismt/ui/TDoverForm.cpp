#include "gismt/ui/TDoverForm.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

int TDoverForm::listHeight(int lines)
{
    return lines < 21 ? 19 * lines + 20 : 19 * lines;
}

int TDoverForm::formHeight(int lines)
{
    return lines < 21 ? 20 * lines + 140 : 450;
}

TDoverForm::TDoverForm(const QStringList& lines, QWidget* parent) : QDialog(parent), m_lines(lines)
{
    setObjectName(QStringLiteral("TDoverForm"));
    setWindowTitle(QStringLiteral("Доступные доверенности"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Выберите организацию от имени которой будете работать"), this));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("RRGrupp"));
    auto* ll = new QVBoxLayout(list);
    ll->setSpacing(0);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < lines.size(); ++i) {
        auto* b = new QRadioButton(lines[i], list);
        b->setFixedHeight(19);
        m_group->addButton(b, i);
        ll->addWidget(b);
        if (i == 0)
            b->setChecked(true);
    }
    list->setMinimumHeight(listHeight(int(lines.size())));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    lay->addWidget(scroll, 1);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    lay->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] {
        const int id = m_group->checkedId();
        if (id >= 0) {
            const QString line = m_lines[id];
            const int at = line.indexOf(QStringLiteral(" ИНН "));
            m_inn = at >= 0 ? line.mid(at + 5).trimmed() : QString();
        }
        accept();
    });
    resize(520, formHeight(int(lines.size())));
}
