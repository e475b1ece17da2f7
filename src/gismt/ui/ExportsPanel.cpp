#include "gismt/ui/ExportsPanel.h"

#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "gismt/CodeInfo.h"
#include "gismt/Endpoints.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TSUZ_Form.h"
#include "net/Network.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QString errorMessage(const QString& answer)
{
    return QJsonDocument::fromJson(answer.toUtf8()).object().value(QLatin1String("error_message")).toString();
}

} // namespace

ExportsPanel::ExportsPanel(TSUZ_Form& form) : QObject(&form), m_form(form)
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    cbUnit = named(new QCheckBox(QStringLiteral("Пачка")), "cbUnit");
    cbLevel1 = named(new QCheckBox(QStringLiteral("Блок")), "cbLevel1");
    cbLevel2 = named(new QCheckBox(QStringLiteral("Короб")), "cbLevel2");
    grid->addWidget(cbUnit, 0, 0);
    grid->addWidget(cbLevel1, 0, 1);
    grid->addWidget(cbLevel2, 0, 2);
    edGtinTask = named(new QLineEdit, "edGtinTask");
    edGtinTask->setMaxLength(14);
    grid->addWidget(new QLabel(QStringLiteral("GTIN")), 1, 0);
    grid->addWidget(edGtinTask, 1, 1, 1, 3);
    cbApplied = named(new QCheckBox(QStringLiteral("Дата нанесения")), "cbApplied");
    const QDate today = form.session().clock().now().date();
    dtAppliedN = named(new QDateEdit(today), "dtAppliedN");
    dtAppliedE = named(new QDateEdit(today), "dtAppliedE");
    grid->addWidget(cbApplied, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("С:")), 3, 0);
    grid->addWidget(dtAppliedN, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("ПО:")), 3, 2);
    grid->addWidget(dtAppliedE, 3, 3);
    cbStatusTask = named(new QComboBox, "cbStatusTask");
    cbStatusTask->addItems({QStringLiteral("Эмитирован"), QStringLiteral("Нанесен"),
                            QStringLiteral("В обороте"), QStringLiteral("Списан"), QStringLiteral("Выбыл"),
                            QStringLiteral("Нанесен, не оплачен"), QStringLiteral("Дезагрегирован")});
    grid->addWidget(new QLabel(QStringLiteral("Статус КМ")), 4, 0);
    grid->addWidget(cbStatusTask, 4, 1, 1, 3);
    auto* sbNewTask = named(new QPushButton(QStringLiteral("Создать задание на выгрузку")), "sbNewTask");
    auto* sbAllTask = named(new QPushButton(QStringLiteral("Получить статус заданий")), "sbAllTask");
    cbAllTask = named(new QCheckBox, "cbAllTask");
    auto* sbGetTask = named(new QPushButton(QStringLiteral("Сохранить архив с заданием")), "sbGetTask");
    grid->addWidget(sbNewTask, 5, 0, 1, 4);
    grid->addWidget(sbAllTask, 6, 0, 1, 3);
    grid->addWidget(cbAllTask, 6, 3);
    grid->addWidget(sbGetTask, 7, 0, 1, 4);
    connect(sbNewTask, &QPushButton::clicked, this, &ExportsPanel::sbNewTaskClick);
    connect(sbAllTask, &QPushButton::clicked, this, &ExportsPanel::sbAllTaskClick);
    connect(sbGetTask, &QPushButton::clicked, this, &ExportsPanel::sbGetTaskClick);
    form.exportsArea()->addWidget(box);
    form.tasksRequested = [this] { sbAllTaskClick(); };
}

void ExportsPanel::sbNewTaskClick()
{
    gismt::GisSession& session = m_form.session();
    gismt::TaskRequest t;
    t.unit = cbUnit->isChecked();
    t.level1 = cbLevel1->isChecked();
    t.level2 = cbLevel2->isChecked();
    t.gtin = edGtinTask->text();
    t.byApplied = cbApplied->isChecked();
    t.from = dtAppliedN->date();
    t.to = dtAppliedE->date();
    t.status = cbStatusTask->currentIndex();
    QString message;
    bool clearGtin = false;
    const QByteArray body =
        gismt::taskBody(t, session.participantInn(), session.productGroup(), &message, &clearGtin);
    if (clearGtin)
        edGtinTask->clear();
    else if (edGtinTask->text().trimmed().size() > 7)
        edGtinTask->setText(edGtinTask->text().trimmed().rightJustified(14, QLatin1Char('0')));
    if (body.isEmpty()) {
        session.dialogs().error(message);
        return;
    }
    const gismt::GisLink link = gismt::GisLink::of(session);
    const net::ApiResult res = [&] {
        const Dialogs::Busy busy(session.dialogs());
        return link.post(link.hosts.gismt + gismt::endpoint::kDispenserTasks, body);
    }();
    if (res.status != 200) {
        m_form.setError(QStringLiteral("Ошибка (%1) ").arg(res.status) + errorMessage(res.body));
        return;
    }
    m_form.sgZakaz()->setMode(ResultGrid::Mode::TACK);
    m_form.sgZakaz()->setTable(gismt::kTaskCaptions, {gismt::taskRow(res.body)});
}

void ExportsPanel::sbAllTaskClick()
{
    gismt::GisSession& session = m_form.session();
    ResultGrid* grid = m_form.sgZakaz();
    grid->clearTable();
    grid->setMode(ResultGrid::Mode::TACK);
    m_form.setError({});
    const gismt::GisLink link = gismt::GisLink::of(session);
    const net::ApiResult res = [&] {
        const Dialogs::Busy busy(session.dialogs());
        return link.get(link.hosts.gismt + gismt::endpoint::kDispenserResults +
                        QStringLiteral("?page=0&size=100&pg=") +
                        QString::number(gismt::numericGroup(session.productGroup())));
    }();
    if (res.status != 200) {
        m_form.setError(QStringLiteral("Ошибка (%1). ").arg(res.status) + errorMessage(res.body));
        return;
    }
    const gismt::TaskList list = gismt::readTaskList(res.body, cbAllTask->isChecked());
    if (list.rows.isEmpty()) {
        m_form.setError(QStringLiteral("У Вас нет заданий, доступных для скачивания"));
        return;
    }
    grid->setTable(list.captions, list.rows);
}

void ExportsPanel::sbGetTaskClick()
{
    gismt::GisSession& session = m_form.session();
    ResultGrid* grid = m_form.sgZakaz();
    const int row = grid->currentRow();
    if (grid->mode() != ResultGrid::Mode::TACK || row < 0)
        return;
    const QString id = grid->cellText(row, 1);
    // The name comes from the server: only a plain file name inside the program folder.
    const QString name = gismt::taskArchiveName(id);
    if (name.isEmpty())
        return;
    const gismt::GisLink link = gismt::GisLink::of(session);
    const net::ApiResult res = [&] {
        const Dialogs::Busy busy(session.dialogs());
        return link.get(link.hosts.gismtAlt + gismt::endpoint::dispenserFile(id), net::kKeepAliveDefault,
                        {QStringLiteral("Accept:application/zip")});
    }();
    if (res.status != 200) {
        m_form.setError(QStringLiteral("Ошибка (%1). ").arg(res.status) + errorMessage(res.body));
        return;
    }
    const QString path = QDir(session.net().paths.programDir()).filePath(name);
    if (!writeFileAtomically(path, res.bytes()).ok) {
        session.dialogs().error(QStringLiteral("Ошибка создания файла"));
        return;
    }
    session.dialogs().info(QStringLiteral("Выгрузка успешно сохранена в файл ") + path);
}

ExportsPanel* installExports(TSUZ_Form& form)
{
    return new ExportsPanel(form);
}
