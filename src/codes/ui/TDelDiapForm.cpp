/*
 * Builds the modal range-deletion dialog: two digit-only fields, preset to the proposed first row
 * and to the row count, with OK and Cancel. The overridden accept closes the dialog only when the
 * range is valid. first() and last() read the fields as they stand.
 */
#include "codes/ui/TDelDiapForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TDelDiapForm::TDelDiapForm(int rowCount, int presetFirst, QWidget* parent) : QDialog(parent), m_rows(rowCount)
{
    setObjectName(QStringLiteral("TDelDiapForm"));
    setWindowTitle(QStringLiteral("    Удаление диапазона кодов маркировки"));
    setModal(true);
    edS = new QLineEdit(QString::number(presetFirst), this);
    edS->setObjectName(QStringLiteral("edS"));
    edS->setMaxLength(6);
    // Digits only, and the empty string is allowed, so toInt may still fail on an empty field.
    edS->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edS));
    edPo = new QLineEdit(QString::number(rowCount), this);
    edPo->setObjectName(QStringLiteral("edPo"));
    edPo->setMaxLength(8);
    edPo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edPo));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("С номера"), edS);
    form->addRow(QStringLiteral("по номер"), edPo);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TDelDiapForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDelDiapForm::reject);
    form->addRow(buttons);
}

int TDelDiapForm::first() const
{
    // An empty field gives 0 here. accept has already checked the value when the dialog was
    // accepted.
    return edS->text().toInt();
}

int TDelDiapForm::last() const
{
    return edPo->text().toInt();
}

void TDelDiapForm::accept()
{
    bool okS = false, okPo = false;
    const int s = edS->text().toInt(&okS);
    const int po = edPo->text().toInt(&okPo);
    // With 120 rows, 5..10 is accepted. Empty, 0..10, 10..5 or 5..121 all fail, and the dialog
    // stays open.
    if (okS && okPo && s >= 1 && s <= po && po <= m_rows) {
        QDialog::accept();
        return;
    }
    // The fields reset to the whole table, 1..m_rows, and the user can confirm or narrow that
    // range.
    edS->setText(QStringLiteral("1"));
    edPo->setText(QString::number(m_rows));
}
