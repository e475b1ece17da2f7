#include "catalogue/ui/TOpisanieFRM.h"

#include "catalogue/TnvedTree.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TOpisanieFRM::TOpisanieFRM(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("OpisanieFRM"));
    setWindowTitle(QStringLiteral("Описание кодов товарной номенклатуры"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(catalogue::tnvedReferenceText(), this);
    text->setObjectName(QStringLiteral("mmOpisanie"));
    text->setReadOnly(true);
    text->setMaximumHeight(160);
    layout->addWidget(text);
    tvTnved = new QTreeWidget(this);
    tvTnved->setObjectName(QStringLiteral("tvTnved"));
    tvTnved->setHeaderHidden(true);
    for (const catalogue::TnvedHeading& h : catalogue::tnvedTree()) {
        auto* top = new QTreeWidgetItem(tvTnved, QStringList{h.text});
        for (const QString& leaf : h.leaves)
            new QTreeWidgetItem(top, QStringList{leaf});
    }
    tvTnved->expandAll();
    layout->addWidget(tvTnved, 1);
    auto* close = new QPushButton(QStringLiteral("  Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(tvTnved, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { tvTnvedDblClick(item); });
    resize(700, 500);
}

void TOpisanieFRM::tvTnvedDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString code = catalogue::tnvedNodeCode(item->text(0));
    if (code.isEmpty())
        return;
    const QString parentText = item->parent() ? item->parent()->text(0) : QString();
    emit tnvedChosen(code, item->text(0), parentText + QStringLiteral("  ") + item->text(0));
    close();
}
