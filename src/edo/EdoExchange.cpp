#include "edo/EdoExchange.h"

#include "core/AtomicFile.h"
#include "core/Clock.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "edo/UpdFlow.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace edo {

namespace {

QString documentPath(Direction direction, const QString& id, const char* tail = "")
{
    return (direction == Direction::Incoming ? QStringLiteral("/api/v1/incoming-documents/")
                                             : QStringLiteral("/api/v1/outgoing-documents/")) +
           net::percentEncode(id.trimmed()) + QLatin1String(tail);
}

// A server-given text as a file name: its last path part, without the characters no file name
// may hold and without leading dots.
QString plainName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    static const QString forbidden = QStringLiteral(":*?\"<>|");
    QString kept;
    for (const QChar c : name)
        if (!forbidden.contains(c) && c.unicode() >= 32)
            kept += c;
    while (kept.startsWith(QLatin1Char('.')))
        kept.remove(0, 1);
    return kept.trimmed();
}

// JSON text of a string, for bodies whose member order matters.
QByteArray jsonText(const QString& s)
{
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

struct Texts
{
    const char* saved;
    const char* writeFailed;
    const char* downloadFailed;
};

Texts texts(Format format)
{
    switch (format) {
    case Format::Xml:
        return {"Xml-документ успешно сохранен в файл ", "Не удалось сохранить xml-документ",
                "Не удалось скачать xml-документ. Попробуйте позже"};
    case Format::Pdf:
        return {"Документ успешно сохранен в файл ", "Не удалось сохранить pdf-документ",
                "Не удалось скачать pdf-документ. Попробуйте позже"};
    case Format::Zip:
        break;
    }
    return {"Zip-архив успешно сохранен в файл ", "Не удалось сохранить zip-архив с документооборотом",
            "Не удалось скачать zip-архив документооборота. Попробуйте позже"};
}

} // namespace

QString extension(Format format)
{
    switch (format) {
    case Format::Xml:
        return QStringLiteral(".xml");
    case Format::Pdf:
        return QStringLiteral(".pdf");
    case Format::Zip:
        break;
    }
    return QStringLiteral(".zip");
}

QString saveTitle(Format format)
{
    switch (format) {
    case Format::Xml:
        return QStringLiteral("Cохранение xml-документа");
    case Format::Pdf:
        return QStringLiteral("Cохранение документа в формате pdf");
    case Format::Zip:
        break;
    }
    return QStringLiteral("Cохранение архива документооборота ЭДО");
}

QString saveFilter(Format format)
{
    switch (format) {
    case Format::Xml:
        return QStringLiteral("Файл документа ЭДО (*.xml)|*.xml");
    case Format::Pdf:
        return QStringLiteral("Файл формата pdf (*.pdf)|*.pdf");
    case Format::Zip:
        break;
    }
    return QStringLiteral("Файлы архива документооборота ЭДО (*.zip)|*.zip");
}

net::ApiResult download(const EdoLink& link, Direction direction, const QString& id, Format format)
{
    switch (format) {
    case Format::Xml:
        return link.request(QStringLiteral("GET"), documentPath(direction, id, "/content"));
    case Format::Pdf:
        return link.request(QStringLiteral("GET"), documentPath(direction, id, "/print"), {},
                            QStringLiteral("application/pdf"));
    case Format::Zip:
        break;
    }
    return link.request(QStringLiteral("GET"), documentPath(direction, id), {},
                        QStringLiteral("application/json"), {QStringLiteral("Accept:application/zip")});
}

QString proposedName(Format format, const QString& fileId, const QString& edoId)
{
    const QString fromFile = format == Format::Xml ? plainName(fileId) : QString();
    if (!fromFile.isEmpty())
        return fromFile;
    const QString fromId = plainName(edoId);
    return fromId.isEmpty() ? QStringLiteral("document") : fromId;
}

QString targetPath(const QString& chosen, const QString& proposal, Format format)
{
    const QString ext = extension(format);
    if (QFileInfo(chosen).isDir())
        return QDir(chosen).filePath(proposal + ext);
    return chosen.endsWith(ext, Qt::CaseInsensitive) ? chosen : chosen + ext;
}

namespace {

// The bytes written unchanged and atomically; the success message only when announced.
bool writeBytes(const QByteArray& bytes, Format format, const QString& path, Dialogs& dialogs, bool announce)
{
    const Texts t = texts(format);
    if (!writeFileAtomically(path, bytes).ok) {
        dialogs.error(QString::fromUtf8(t.writeFailed));
        return false;
    }
    if (announce)
        dialogs.info(QString::fromUtf8(t.saved) + path);
    return true;
}

QString fetchAndWrite(const EdoLink& link, Direction direction, const QString& id, Format format,
                      const QString& path, Dialogs& dialogs, bool announce)
{
    const net::ApiResult r = download(link, direction, id, format);
    // Bytes as they came: a PDF or ZIP is never text.
    const QByteArray bytes = r.status == 200 ? r.bytes() : QByteArray();
    if (bytes.isEmpty()) {
        dialogs.error(QString::fromUtf8(texts(format).downloadFailed));
        return {};
    }
    return writeBytes(bytes, format, path, dialogs, announce) ? path : QString();
}

} // namespace

bool writeDownload(const QByteArray& bytes, Format format, const QString& path, Dialogs& dialogs)
{
    return writeBytes(bytes, format, path, dialogs, true);
}

QString saveDownload(const EdoLink& link, Direction direction, const QString& id, Format format,
                     const QString& path, Dialogs& dialogs)
{
    return fetchAndWrite(link, direction, id, format, path, dialogs, true);
}

QString savePrintable(const EdoLink& link, Direction direction, const QString& id, const QString& path,
                      Dialogs& dialogs)
{
    return fetchAndWrite(link, direction, id, Format::Pdf, path, dialogs, false);
}

QByteArray acceptanceBody(const QString& type, const Signatory& signer, const QString& organisation,
                          const QString& inn, qint64 now)
{
    static const QStringList withDate = {QStringLiteral("520"), QStringLiteral("522"), QStringLiteral("524"),
                                         QStringLiteral("820"), QStringLiteral("822"), QStringLiteral("824")};
    QByteArray b = R"({"status":4,"content":{"acceptance":{"content_code":)";
    if (withDate.contains(type.trimmed())) {
        b += R"({"code":"1"},"date":)" + QByteArray::number(now) + "},";
        b += R"("signer":{"name":)" + jsonText(signer.name) + R"(,"surname":)" + jsonText(signer.surname) +
             R"(,"patronymic":)" + jsonText(signer.patronymic) + R"(,"position":)" + jsonText(signer.post) +
             R"(,"way_confirm":"1"}}})";
        return b;
    }
    QString author = organisation;
    author.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    author += QStringLiteral(", ИНН ") + inn;
    b += R"({"code":1}},"author":{"name":)" + jsonText(author) + "},";
    b += R"("signer":{"name":)" + jsonText(signer.name) + R"(,"surname":)" + jsonText(signer.surname) +
         R"(,"patronymic":)" + jsonText(signer.patronymic) + R"(,"inn":)" + jsonText(inn) +
         R"(,"details":"","authority":2,"status":4,"grounds":)" +
         jsonText(QStringLiteral("Должностные обязанности")) + "}}}";
    return b;
}

QString createEvent(const EdoLink& link, const QString& id, const QByteArray& body, Dialogs* messages)
{
    const net::ApiResult r =
        link.request(QStringLiteral("POST"), documentPath(Direction::Incoming, id, "/events"), body);
    if (r.status == 201)
        return QJsonDocument::fromJson(r.body.toUtf8()).object().value(QStringLiteral("id")).toString();
    if (messages) {
        if (r.status == 405)
            messages->error(QStringLiteral("Документ уже подписан (") + r.body + QLatin1Char(')'));
        else
            messages->error(
                r.answered()
                    ? r.body
                    : QStringLiteral("Нет ответа от сервера ЭДО лайт. Проверьте доступность интернета"));
    }
    return {};
}

Acceptance defaultAcceptance(gismt::GisSession& session, const QString& type, const QString& organisation)
{
    const IniFile ini(session.iniPath());
    const Signer who = defaultSigner(ini, session.participantInn());
    Acceptance a;
    a.type = type;
    a.signer = {who.surname, who.name, who.patronymic, who.post};
    a.inn = session.participantInn().trimmed();
    a.organisation = organisation.isNull() ? OwnerSettings(ini).user() : organisation;
    return a;
}

QString viewPrintable(gismt::GisSession& session, Direction direction, const QString& id,
                      const Acceptance& seen)
{
    const QString folder = QFileInfo(session.iniPath()).absolutePath();
    const QString path = QDir(folder).filePath(proposedName(Format::Pdf, {}, id) + extension(Format::Pdf));
    const EdoLink link = EdoLink::of(session);
    const QString written = savePrintable(link, direction, id, path, session.dialogs());
    if (!written.isEmpty() && direction == Direction::Incoming)
        createEvent(link, id,
                    acceptanceBody(seen.type, seen.signer, seen.organisation, seen.inn,
                                   session.clock().now().toSecsSinceEpoch()),
                    nullptr);
    return written;
}

bool signIncoming(gismt::GisSession& session, const QString& id, const Acceptance& acceptance,
                  Dialogs& dialogs)
{
    const EdoLink link = EdoLink::of(session);
    const QByteArray body = acceptanceBody(acceptance.type, acceptance.signer, acceptance.organisation,
                                           acceptance.inn, session.clock().now().toSecsSinceEpoch());
    const QString event = createEvent(link, id, body, &dialogs);
    const QString failed = QStringLiteral("Не удалось подписать документ");
    if (event.isEmpty()) {
        dialogs.error(failed);
        return false;
    }
    const QString eventPath = documentPath(Direction::Incoming, id, "/events/") + net::percentEncode(event);
    const net::ApiResult content =
        link.request(QStringLiteral("GET"), eventPath + QStringLiteral("/content"));
    const QByteArray title = content.status == 200 ? content.bytes() : QByteArray();
    const QByteArray signature = title.isEmpty() ? QByteArray() : detachedSignature(session, title);
    if (signature.isEmpty()) {
        dialogs.error(failed);
        return false;
    }
    const net::ApiResult r = link.postSignature(eventPath + QStringLiteral("/signature"), signature);
    if (r.status != 201 && r.status != 200) {
        dialogs.error(failed);
        return false;
    }
    dialogs.info(QStringLiteral("Документ успешно подписан"));
    return true;
}

} // namespace edo
