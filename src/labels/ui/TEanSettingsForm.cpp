/*
 * Dialog for the EAN-13 settings stored under one INN. The constructor builds the controls, reads
 * EanSettings from the ini file into them and only then connects the signals, so loading does not
 * trigger the reactions. After that, prefix and serial recompose the number in edEan, each change
 * of edEan redraws the barcode preview, the mode shows or hides the column controls, and choosing
 * a column checks its contents. Save writes the settings back under the same INN and accepts; the
 * caller reads ean, mode, column and saved afterwards.
 */
#include "labels/ui/TEanSettingsForm.h"

#include "codes/CodeTable.h"
#include "core/IniFile.h"
#include "labels/LabelRenderer.h"
#include "labels/PrintSettings.h"
#include "platform/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace labels;

namespace {
const QString kChooseColumn = QStringLiteral("Выберите колонку, из которой нужно получить EAN-13");
}

TEanSettingsForm::TEanSettingsForm(const CodeTable& table, Dialogs& dialogs, const AppPaths& paths,
                                   const QString& inn, const QString& eanField, QWidget* parent)
    : QDialog(parent), m_table(table), m_dialogs(dialogs), m_paths(paths), m_inn(inn)
{
    setObjectName(QStringLiteral("TEanSettingsForm"));
    setWindowTitle(QStringLiteral("Настройка печати штриховых кодов"));
    auto* lay = new QVBoxLayout(this);
    // The button ids 0 to 3 follow the caption order and are the stored mode values; mode 3 is the
    // table column.
    m_modes = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("Выделять EAN13 из Gtin в таблице"),
                                  QStringLiteral("Печатать одинаковый штрих-код на каждой этикетке"),
                                  QStringLiteral("Печатать новый штрих-код на каждой этикетке"),
                                  QStringLiteral("Брать штрих-код из колонки в таблице")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions[i], this);
        rb->setObjectName(QStringLiteral("rbEan%1").arg(i));
        m_modes->addButton(rb, i);
        lay->addWidget(rb);
    }
    auto* form = new QFormLayout;
    cbPrefix = new QComboBox(this);
    cbPrefix->setObjectName(QStringLiteral("cbPrefix"));
    cbPrefix->setEditable(true);
    // Prefixes 20 to 29 are offered; the box stays editable, but the validator allows at most two
    // digits.
    for (int p = 20; p <= 29; ++p)
        cbPrefix->addItem(QString::number(p));
    auto* twoDigits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), cbPrefix);
    cbPrefix->setValidator(twoDigits);
    form->addRow(QStringLiteral("Префикс ШК: "), cbPrefix);
    edSerial = new QLineEdit(QStringLiteral("1"), this);
    edSerial->setObjectName(QStringLiteral("edSerial"));
    edSerial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), edSerial));
    form->addRow(QStringLiteral("Порядковый номер: "), edSerial);
    edEan = new QLineEdit(eanField, this);
    edEan->setObjectName(QStringLiteral("edEan"));
    form->addRow(QStringLiteral("EAN-13: "), edEan);
    lay->addLayout(form);
    imgEan = new QLabel(this);
    imgEan->setObjectName(QStringLiteral("imgEan"));
    imgEan->setMinimumSize(240, 110);
    imgEan->setAlignment(Qt::AlignCenter);
    lay->addWidget(imgEan);
    cbNotEan = new QCheckBox(QStringLiteral("Печать штрих-кодов, отличных от EAN-13"), this);
    cbNotEan->setObjectName(QStringLiteral("cbNotEan"));
    lay->addWidget(cbNotEan);
    cbColumn = new QComboBox(this);
    cbColumn->setObjectName(QStringLiteral("cbColumn"));
    lay->addWidget(cbColumn);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);

    const IniFile ini(m_paths.iniFile(), IniFile::kMainWindowReadLimit);
    const EanSettings s = EanSettings::read(ini, m_inn);
    // The clamp keeps an out-of-range stored mode usable: a stored 7 checks the last button (mode
    // 3), and a negative value checks the first.
    m_modes->button(std::clamp(s.mode, 0, 3))->setChecked(true);
    cbNotEan->setChecked(s.notEan);
    // The stored EAN taken apart: prefix, then the serial between prefix and check digit.
    cbPrefix->setCurrentText(s.ean.left(2));
    bool ok = false;
    // The stored number is split as prefix, serial, check digit: "2000000000017" gives prefix "20"
    // and serial "0000000001", shown as 1. A value that does not parse, such as an empty one,
    // shows serial 1.
    const qulonglong serial = s.ean.mid(2, s.ean.size() - 3).toULongLong(&ok);
    edSerial->setText(ok ? QString::number(serial) : QStringLiteral("1"));
    fillColumns();
    // A stored column is restored only if the table still has it; otherwise m_column takes
    // whatever the combo shows after filling, which is -1 when the table has no columns.
    if (s.column >= 0 && s.column < m_table.columnCount())
        cbColumn->setCurrentIndex(s.column);
    m_column = cbColumn->currentIndex();
    // The eanField given by the caller takes precedence; the stored EAN is used only when the
    // caller passes an empty one.
    if (edEan->text().isEmpty())
        edEan->setText(s.ean);

    // The connections come after loading, so setting the prefix and serial above did not run
    // recompose, which would have overwritten the EAN passed in.
    connect(edEan, &QLineEdit::textChanged, this, &TEanSettingsForm::refreshPreview);
    connect(cbPrefix, &QComboBox::currentTextChanged, this, &TEanSettingsForm::recompose);
    connect(edSerial, &QLineEdit::textChanged, this, &TEanSettingsForm::recompose);
    connect(m_modes, &QButtonGroup::idClicked, this, &TEanSettingsForm::modeChanged);
    connect(cbColumn, qOverload<int>(&QComboBox::activated), this, &TEanSettingsForm::columnChosen);
    connect(save, &QPushButton::clicked, this, &TEanSettingsForm::SaveEanSettings);
    connect(cancel, &QPushButton::clicked, this, &TEanSettingsForm::CancelEanSettings);
    // The signals were not connected while the values were loaded, so the column visibility and
    // the first preview are set up here by direct calls.
    modeChanged();
    refreshPreview();
}

QString TEanSettingsForm::ean() const
{
    return edEan->text();
}

int TEanSettingsForm::mode() const
{
    // checkedId is -1 when no button is checked; that case counts as mode 0.
    return std::max(0, m_modes->checkedId());
}

void TEanSettingsForm::fillColumns()
{
    cbColumn->clear();
    for (int c = 0; c < m_table.columnCount(); ++c)
        cbColumn->addItem(m_table.header(c));
}

void TEanSettingsForm::modeChanged()
{
    const int m = mode();
    // The column combo is shown only in mode 3, and the non-EAN checkbox only in modes 1 and 3.
    cbColumn->setVisible(m == 3);
    cbNotEan->setVisible(m == 1 || m == 3);
    if (m == 3) {
        fillColumns();
        // The headers are re-read each time mode 3 is chosen; the remembered column is restored,
        // or nothing is selected when it is out of range.
        cbColumn->setCurrentIndex(m_column >= 0 && m_column < cbColumn->count() ? m_column : -1);
    }
}

void TEanSettingsForm::recompose()
{
    // Only a complete two-digit prefix composes, and an empty serial counts as 0. An empty result
    // from composeEan leaves edEan unchanged.
    if (cbPrefix->currentText().size() != 2)
        return;
    const QString composed = composeEan(cbPrefix->currentText(),
                                        edSerial->text().isEmpty() ? QStringLiteral("0") : edSerial->text());
    if (!composed.isEmpty())
        edEan->setText(composed);
}

void TEanSettingsForm::columnChosen(int index)
{
    m_column = index;
    // With the non-EAN checkbox ticked, any column is accepted without checking its contents.
    if (cbNotEan->isChecked())
        return;
    QVector<QStringList> rows = m_table.rows();
    const QString error = checkEanColumn(rows, index);
    if (error.isEmpty())
        return;
    // A column that fails checkEanColumn is shown as an error, then dropped: m_column becomes -1
    // and the combo is emptied, with a prompt to choose again.
    m_dialogs.error(error);
    m_column = -1;
    cbColumn->setCurrentIndex(-1);
    cbColumn->setPlaceholderText(kChooseColumn);
}

void TEanSettingsForm::refreshPreview()
{
    // A throwaway 40×20 mm layout holding one BarCode1 is rendered in fixed EAN mode from the
    // typed number, so the preview shows exactly the text of edEan regardless of any table row.
    LabelLayout l;
    l.page = l.cell = {40, 20};
    LabelObject bar;
    bar.kind = LabelObject::Barcode;
    bar.name = QStringLiteral("BarCode1");
    bar.rect = {0, 0, 40, 20};
    l.objects = {bar};
    LabelOptions o;
    o.userLayout = true;
    o.printEan = true;
    o.eanMode = EanMode::Fixed;
    o.eanField = edEan->text();
    imgEan->setPixmap(QPixmap::fromImage(renderLabelImage(l, LabelSource({QStringList{}}, o), 0, 150)));
}

void TEanSettingsForm::SaveEanSettings()
{
    // The column is saved as m_column even when the mode is not 3. m_saved tells the caller that
    // the dialog closed through Save and not through Cancel or the window's close button.
    EanSettings s;
    s.ean = edEan->text();
    s.notEan = cbNotEan->isChecked();
    s.mode = mode();
    s.column = m_column;
    IniFile ini(m_paths.iniFile(), IniFile::kMainWindowReadLimit);
    s.write(ini, m_inn);
    m_saved = true;
    accept();
}
