#include "suz/ui/TOptionSUZform.h"

#include "suz/SuzSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QCheckBox* box(const QString& text, const char* name, bool on, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setChecked(on);
    return b;
}
} // namespace

TOptionSUZform::TOptionSUZform(IniFile ini, QWidget* parent) : QDialog(parent), m_ini(std::move(ini))
{
    setObjectName(QStringLiteral("TOptionSUZform"));
    setWindowTitle(QStringLiteral("Настройки сохранения заказов"));
    const suz::SuzFileSettings s(m_ini);
    const suz::SuzRenameSettings r(m_ini);
    auto* root = new QVBoxLayout(this);
    auto* info =
        new QLabel(QStringLiteral("По умолчанию, все готовые заказы сохраняются в папке с программой, но Вы "
                                  "\nможете изменить эти параметры"),
                   this);
    info->setAlignment(Qt::AlignCenter);
    info->setStyleSheet(QStringLiteral("color: blue;"));
    root->addWidget(info);
    cbMyDir = box(QStringLiteral("Выводить диалог выбора папки для сохранения файлов"), "cbMyDir",
                  s.askFolder(), this);
    cbMyFolder = box(QStringLiteral("Сохранять готовые заказы в отдельных папках "), "cbMyFolder",
                     s.ownFolder(), this);
    root->addWidget(cbMyDir);
    root->addWidget(cbMyFolder);
    gbFolderName = new QGroupBox(QStringLiteral("Указывать в названии папки"), this);
    gbFolderName->setObjectName(QStringLiteral("gbFolderName"));
    auto* names = new QHBoxLayout(gbFolderName);
    cbFileName = box(QStringLiteral("Наименование"), "cbFileName", s.folderName(), gbFolderName);
    cbFileInn = box(QStringLiteral("ИНН"), "cbFileInn", s.folderInn(), gbFolderName);
    cbFileDate = box(QStringLiteral("Дату"), "cbFileDate", s.folderDate(), gbFolderName);
    for (QCheckBox* b : {cbFileName, cbFileInn, cbFileDate})
        names->addWidget(b);
    gbFolderName->setVisible(cbMyFolder->isChecked());
    connect(cbMyFolder, &QCheckBox::toggled, gbFolderName, &QWidget::setVisible);
    root->addWidget(gbFolderName);
    cbDialog =
        box(QStringLiteral("Выводить диалоги при создании заказов"), "cbDialog", s.orderDialogs(), this);
    cbDateTime =
        box(QStringLiteral("Добавлять дату и время в начале файла"), "cbDateTime", s.datePrefix(), this);
    root->addWidget(cbDialog);
    root->addWidget(cbDateTime);
    // Closing sub-orders is always offered; the box changes nothing.
    auto* cbClose = box(QStringLiteral("Разрешить закрытие заказов"), "cbCloseOrders", false, this);
    root->addWidget(cbClose);
    cbRename = box(QStringLiteral("Переименовывать заказы"), "cbRename", r.rename(), this);
    pRename = new QWidget(this);
    pRename->setObjectName(QStringLiteral("pRename"));
    auto* rename = new QHBoxLayout(pRename);
    cbName = box(QStringLiteral("Наименование"), "cbName", r.name(), pRename);
    cbPack = box(QStringLiteral("Упаковка"), "cbPack", r.pack(), pRename);
    cbWeight = box(QStringLiteral("Вес"), "cbWeight", r.weight(), pRename);
    cbFat = box(QStringLiteral("Жирность"), "cbFat", r.fat(), pRename);
    rename->addWidget(cbRename);
    for (QCheckBox* b : {cbName, cbPack, cbWeight, cbFat})
        rename->addWidget(b);
    root->addWidget(pRename);
    pRename->hide();
    auto* warning = new QLabel(
        QStringLiteral(
            "ВНИМАНИЕ! Тестовый функционал. Меняйте настройки только если уверены в том, что делаете"),
        this);
    warning->setStyleSheet(QStringLiteral("color: red;"));
    warning->setWordWrap(true);
    root->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* close = new QPushButton(QStringLiteral("Закрыть окно"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(save);
    buttons->addWidget(close);
    root->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TOptionSUZform::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionSUZform::btnSaveClick()
{
    suz::SuzFileSettings s(m_ini);
    s.setAskFolder(cbMyDir->isChecked());
    s.setOwnFolder(cbMyFolder->isChecked());
    s.setFolderName(cbFileName->isChecked());
    s.setFolderInn(cbFileInn->isChecked());
    s.setFolderDate(cbFileDate->isChecked());
    s.setOrderDialogs(cbDialog->isChecked());
    s.setDatePrefix(cbDateTime->isChecked());
    suz::SuzRenameSettings r(m_ini);
    if (cbRename->isChecked())
        r.setAll(true, cbName->isChecked(), cbPack->isChecked(), cbWeight->isChecked(), cbFat->isChecked());
    else
        r.erase();
    accept();
}
