#include "circulation/IntroductionDesk.h"

#include "codes/CodeTable.h"
#include "core/AppPaths.h"
#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/Transport.h"
#include "platform/Dialogs.h"
#include "signature/SignatureService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

namespace {

const QString kCreateFailed = QStringLiteral("Ошибка создания документа \"Ввод в оборот \"");
const QString kServerDown = QStringLiteral("Сервер Честного знака не доступен или отсутствует интернет");
const QString kCreatePath = QStringLiteral("/api/v3/lk/documents/create?pg=");

// The texts of globalErrors (strings or objects with error), one per line.
QString globalErrorsOf(const QString& body)
{
    QStringList parts;
    const QJsonValue v =
        QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("globalErrors"));
    for (const QJsonValue& e : v.toArray())
        parts << (e.isObject() ? e.toObject().value(QStringLiteral("error")).toString() : e.toString());
    if (parts.isEmpty() && v.isString())
        parts << v.toString();
    return parts.join(QStringLiteral("\r\n"));
}

} // namespace

IntroductionDesk::IntroductionDesk(CodeTable& table, Dialogs& dialogs, const AppPaths& paths)
    : m_table(table), m_dialogs(dialogs), m_paths(paths)
{
}

QStringList IntroductionDesk::tableCodes() const
{
    QStringList out;
    for (int r = 0; r < m_table.rowCount(); ++r)
        out << m_table.cell(r, CodeTable::Id);
    return out;
}

bool IntroductionDesk::participantOk(const QString& inn)
{
    const QString problem = introductionInnProblem(inn);
    if (problem.isEmpty())
        return true;
    m_dialogs.error(problem);
    if (focus)
        focus(Field::Inn, !introductionInnTooShort(inn));
    return false;
}

bool IntroductionDesk::declarationOk(const QString& number)
{
    bool clear = false;
    const QString problem = declarationProblem(number, &clear);
    if (problem.isEmpty())
        return true;
    m_dialogs.error(problem);
    if (clear && declarationCleared)
        declarationCleared();
    if (focus)
        focus(Field::Declaration, false);
    return false;
}

void IntroductionDesk::remember(const IntroFields& fields)
{
    const IniFile ini(m_paths.iniFile());
    OwnerSettings owner(ini);
    owner.setUser(userName);
    owner.setInn(fields.participantInn.trimmed());
    IntroductionSettings(ini).store(fields);
}

QString IntroductionDesk::saveFile(const IntroFields& fields)
{
    if (!participantOk(fields.participantInn))
        return {};
    if (fields.kind == IntroKind::Production) {
        if (fields.tnved.size() != 10) {
            m_dialogs.error(kMsgTnvedLength);
            if (focus)
                focus(Field::Tnved, false);
            return {};
        }
        if (!tnvedKnown(fields.tnved) &&
            m_dialogs.message(MessageKind::Warning, {}, tnvedUnknownQuestion(fields.tnved),
                              Buttons::OkCancel) != Answer::Ok)
            return {};
    }
    if (fields.kind == IntroKind::Fts && !declarationOk(fields.declaration))
        return {};
    FileDialogSpec fileDialog;
    fileDialog.title = kIntroSaveTitle;
    fileDialog.filter = kIntroSaveFilter;
    fileDialog.defaultExt = QStringLiteral("xml");
    fileDialog.proposedName = QStringLiteral("Ввод в оборот");
    const QString chosen = m_dialogs.saveFile(fileDialog);
    if (chosen.isEmpty())
        return {};
    const QString path = withXmlSuffix(chosen);
    if (!writeFileAtomically(path, introductionFile(fields, tableCodes())).ok) {
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
        return {};
    }
    remember(fields);
    m_dialogs.info(kIntroFileWritten + path);
    return path;
}

void IntroductionDesk::dropRepeats()
{
    m_table.findDuplicates(CodeTable::Id, [this](const CodeTable::DuplicateQuestion& q) {
        return CodeTable::askAboutDuplicate(m_dialogs, q);
    });
    if (tableChanged)
        tableChanged();
}

IntroductionDesk::Sent IntroductionDesk::send(gismt::GisSession& session, IntroFields fields)
{
    Sent out;
    if (!participantOk(fields.participantInn))
        return out;
    // The commodity code is checked before sending too: GIS MT wants ten digits.
    if (fields.kind == IntroKind::Production && fields.tnved.size() != 10) {
        m_dialogs.error(kMsgTnvedLength);
        if (focus)
            focus(Field::Tnved, false);
        return out;
    }
    dropRepeats();
    if (m_dialogs.message(MessageKind::Warning, {}, kIntroSendQuestion, Buttons::OkCancel) != Answer::Ok)
        return out;
    out.asked = true;
    const QString type = introductionType(fields.kind);
    if (type.isEmpty())
        return out;
    if (fields.kind == IntroKind::Fts && !declarationOk(fields.declaration))
        return out;
    if (fields.kind == IntroKind::Individuals)
        fields.now = session.clock().now().time();
    const QByteArray body = introductionBody(fields, tableCodes());
    net::ApiResult answer;
    {
        const Dialogs::Busy busy(m_dialogs);
        const QString signature = session.signatures().CreateSign(body);
        if (signature.isEmpty())
            return out;
        out.signedOk = true;
        net::ApiCall call;
        call.method = QStringLiteral("POST");
        call.url = fields.kind == IntroKind::Remains
                       ? session.hosts().gismt + kCreatePath + session.productGroup()
                       : session.hosts().gismtLegacy + kCreatePath + QStringLiteral("tobacco");
        call.headers = {session.bearerHeader()};
        call.body = gismt::documentEnvelope(body, signature, type);
        call.keepAlive = net::kKeepAliveShort;
        call.layout = net::LogLayout::DocumentCreation;
        call.logJson = QString::fromUtf8(body);
        answer = session.authorizedRequest(call);
    }
    remember(fields);
    if (session.answerShown)
        session.answerShown(answer);
    if (answer.status == 201) {
        out.documentId = answer.body.trimmed();
        m_dialogs.info(QStringLiteral("Документ ввод в оборот № ") + out.documentId +
                       QStringLiteral(" успешно проведен в системе."));
        return out;
    }
    if (!answer.answered()) {
        m_dialogs.error(kCreateFailed + net::noAnswerText(answer, kServerDown));
        return out;
    }
    if (fields.kind == IntroKind::Remains && answer.status == 422) {
        m_dialogs.error(
            QStringLiteral("Ошибка (422) создания документа \"Ввод в оборот \"") +
            QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QStringLiteral("error")).toString());
        return out;
    }
    m_dialogs.error(kCreateFailed + globalErrorsOf(answer.body));
    return out;
}

} // namespace circulation
