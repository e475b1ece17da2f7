/*
 * Drives the set workflow against the services: loading set codes and asking the National
 * Catalogue about them, the optional status checks of set and item codes, building the print run,
 * and sending SETS_AGGREGATION. The pure work lives in Sets.cpp; here each step adds dialogs, a
 * busy indicator around network calls, and early returns that leave the grid and table as far as
 * they got. assembleSets works on the grid from loadSetCodes and a filled code table. sendSets
 * posts the grid's matches and then turns the table toward label printing. SetsHooks lets the
 * caller open the token dialog, the introduction or the print tab.
 */
#include "circulation/SetsExchange.h"

#include "catalogue/NkLink.h"
#include "circulation/PackingSend.h"
#include "codes/CodeRules.h"
#include "codes/CodeTable.h"
#include "gismt/CodeInfo.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "net/HttpTexts.h"
#include "platform/Dialogs.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace circulation {

namespace {

const QString kCrlf = QStringLiteral("\r\n");
const QString kSetsDocument = QStringLiteral("Документ \"формирование наборов\" № ");

QString answerId(const QString& body)
{
    // The document id is read from the unwrapped answer as a string or a number. Without one, the
    // raw body trimmed is used as the id.
    const QString text = gismt::unwrappedAnswer(body);
    const QJsonValue id = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("id"));
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(qint64(id.toDouble()));
    return body.trimmed();
}

// The items' statuses in GIS MT; false after a refusal message.
bool checkItems(gismt::GisSession& session, CodeTable& table, Dialogs& dialogs, const SetsHooks& hooks)
{
    {
        // Busy is scoped to the network check, so it ends before any message box appears.
        const Dialogs::Busy busy(dialogs);
        gismt::checkWholeTable(gismt::GisLink::of(session), table, dialogs);
    }
    bool allApplied = false;
    const QString problem = itemStatusProblem(table, &allApplied);
    if (problem.isEmpty())
        return true;
    // All codes applied gives a warning and the introduction hook, and any other problem gives an
    // error. Both return false, so assembly stops.
    if (allApplied) {
        dialogs.warning(problem);
        if (hooks.showIntroduction)
            hooks.showIntroduction();
    } else {
        dialogs.error(problem);
    }
    return false;
}

// Step 6 of the assembly: the table becomes the print run of the complete sets.
void makePrintRun(SetGrid& grid, CodeTable& table, gismt::GisSession* session, Dialogs& dialogs,
                  const QString& programDir, const QDateTime& now, SetsAssembly& out)
{
    // The sequence must be read before fillSetPrintTable, because it looks up items by their old
    // table rows through itemRows.
    const QStringList sequence = setPrintSequence(grid, table);
    fillSetPrintTable(table, sequence);
    // printReady is set even when saving the print file fails, since the table already holds the
    // run.
    out.printReady = true;
    out.printFile = saveBesideProgram(programDir, setPrintCodesName(now), sequence);
    if (!out.printFile.isEmpty())
        dialogs.warning(QStringLiteral("ВНИМАНИЕ!  Коды с готовыми наборами сохранены в файл: \r\n") +
                        out.printFile + kCrlf + QStringLiteral("Вы можете распечатать их позже!"));
    // Without a token the run gets no status check and no order column. addPrintOrderColumn relies
    // on column 10, which the check fills.
    if (session && session->haveToken()) {
        {
            const Dialogs::Busy busy(dialogs);
            gismt::checkWholeTable(gismt::GisLink::of(*session), table, dialogs);
        }
        addPrintOrderColumn(table);
    }
}

} // namespace

SetCodesLoaded loadSetCodes(const QStringList& files, SetGrid& grid, gismt::GisSession* session,
                            Dialogs& dialogs)
{
    const SetCodeFiles read = readSetCodeFiles(files);
    if (!read.error.isEmpty()) {
        dialogs.error(read.error);
        // On Unread the grid is left as it was; it is replaced only once codes have been read.
        return SetCodesLoaded::Unread;
    }
    if (read.codes.isEmpty()) {
        dialogs.error(QStringLiteral("В выбранном Вами файле отсутствуют коды маркировки"));
        return SetCodesLoaded::Unread;
    }
    grid.clear();
    for (const QString& code : read.codes)
        grid.append(setRowOf(code));
    // Without a token the rows are kept with no status or name. The result is still Loaded, with
    // an error asking to set up the exchange.
    if (!session || !session->haveToken()) {
        dialogs.error(QStringLiteral("Невозможно получить информацию по КИН. Настройте обмен с ГИС МТ"));
        return SetCodesLoaded::Loaded;
    }
    const catalogue::NkLink link = catalogue::NkLink::of(*session);
    bool any = false;
    {
        const Dialogs::Busy busy(dialogs);
        // ProductAnswer.ok is the record's found(). identifySets skips the call for a row whose
        // GTIN equals the previous row's.
        any = identifySets(grid, [&link](const QString& gtin) {
            const catalogue::ProductRecord r = catalogue::readProduct(link, gtin);
            return ProductAnswer{r.found(), r.body};
        });
    }
    // A file without any set code empties the grid, so no half-identified rows remain.
    if (!any) {
        grid.clear();
        dialogs.error(QStringLiteral("В выбранном файле отсутствуют КИН (коды идентификации наборов)"));
        return SetCodesLoaded::NoSets;
    }
    return SetCodesLoaded::Loaded;
}

bool checkSetCodes(gismt::GisSession& session, const SetGrid& grid, Dialogs& dialogs)
{
    const gismt::GisLink link = gismt::GisLink::of(session);
    // Codes go in blocks of gismt::kCheckBatch as a JSON array of the code column only, without
    // keys. The first block that fails stops the check with its message.
    for (qsizetype first = 0; first < grid.size(); first += gismt::kCheckBatch) {
        QString body = QStringLiteral("[");
        for (qsizetype r = first; r < grid.size() && r < first + gismt::kCheckBatch; ++r)
            body += (r > first ? QStringLiteral(",") : QString()) + gismt::jsonText(grid[r].code);
        body += QLatin1Char(']');
        net::ApiResult answer;
        {
            const Dialogs::Busy busy(dialogs);
            answer = gismt::GetInfoCIS(link, body.toUtf8());
        }
        if (!answer.answered()) {
            dialogs.error(net::noAnswerText(answer, gismt::kMsgServerDown));
            return false;
        }
        if (answer.status != 200) {
            dialogs.error(QStringLiteral("ОШИБКА (") + QString::number(answer.status) +
                          QStringLiteral(") при получении информации о кодах наборов") + kCrlf +
                          QStringLiteral("Попробуйте сформировать наборы позже"));
            return false;
        }
        const QString problem = setCodesAnswerProblem(gismt::readInfoAnswer(answer.body).results);
        if (!problem.isEmpty()) {
            dialogs.error(problem);
            return false;
        }
    }
    return true;
}

SetsAssembly assembleSets(SetGrid& grid, CodeTable& table, gismt::GisSession* session, Dialogs& dialogs,
                          const QString& programDir, const QDateTime& now, const SetsHooks& hooks)
{
    SetsAssembly out;
    // matchItems changes the grid even when assembly stops afterwards.
    const QVector<int> unused = matchItems(grid, table);
    const int sets = setCount(grid);
    if (sets == 0) {
        dialogs.error(QStringLiteral("Не удалось создать ни одного набора. Проверьте открываемые файлы."));
        return out;
    }
    // Rows that were never sets count in the total too, so 3 sets from a 5-row grid asks first.
    // Declining leaves the table untouched.
    if (sets < grid.size() && !dialogs.confirm(partialSetsQuestion(sets, int(grid.size()))))
        return out;
    if (!unused.isEmpty()) {
        // Whole codes, so that they can be opened and used again later.
        QStringList lines;
        for (int r : unused)
            lines << table.cell(r, 1) + table.cell(r, 2);
        out.unusedFile = saveBesideProgram(programDir, unusedSetCodesName(now), lines);
        if (out.unusedFile.isEmpty()) {
            // The table still holds them; it is replaced only once they are safe.
            dialogs.error(QStringLiteral("Не использованные в наборах коды сохранить не удалось\r\n"
                                         "Сохраните их самостоятельно и сформируйте наборы заново"));
            return out;
        }
        dialogs.warning(
            QStringLiteral("ВНИМАНИЕ!!!\r\nПри формировании наборов были использованы не все коды в "
                           "таблице\r\nОни сохранены в файл ") +
            out.unusedFile);
    }
    // filesReady means the unused codes were saved, or there were none.
    out.filesReady = true;
    // Declining the check goes straight to the print run.
    if (dialogs.confirm(QStringLiteral("ВНИМАНИЕ!\r\nВсе коды единиц, входящие в набор должны быть в "
                                       "обороте\r\nБудет проведена проверка "
                                       "которая может занять продолжительное время\r\nЕсли Вы уверены, что "
                                       "все коды в обороте, то можете от "
                                       "нее отказаться\r\n\r\nПроверить коды в таблице?"))) {
        if (!session || !session->haveToken()) {
            if (hooks.openTokenDialog)
                hooks.openTokenDialog();
            dialogs.error(QStringLiteral("ОШИБКА! Настройте обмен с ГИС МТ и попробуйте снова"));
            return out;
        }
        // Set codes are checked first; item statuses are checked only if the set codes pass.
        if (!checkSetCodes(*session, grid, dialogs) || !checkItems(*session, table, dialogs, hooks))
            return out;
    }
    makePrintRun(grid, table, session, dialogs, programDir, now, out);
    return out;
}

QString setsInnProblem(const QString& inn, bool* tint)
{
    *tint = false;
    // *tint is set only for a non-empty INN that fails codes::checkInn.
    if (inn.trimmed().isEmpty())
        return QStringLiteral("Вы не указали ИНН участника оборота!");
    if (!codes::checkInn(inn.trimmed())) {
        *tint = true;
        return QStringLiteral("Введен некорректный ИНН участника оборота");
    }
    return {};
}

SetsSent sendSets(gismt::GisSession& session, const QString& inn, const SetGrid& grid, CodeTable& table,
                  const SetsHooks& hooks)
{
    Dialogs& dialogs = session.dialogs();
    SetsSent out;
    bool tint = false;
    if (const QString p = setsInnProblem(inn, &tint); !p.isEmpty()) {
        out.refusedInn = true;
        dialogs.error(p);
        return out;
    }
    // A cancelled confirmation sets asked and returns before anything is posted.
    if (dialogs.message(MessageKind::Warning, {},
                        QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?"),
                        Buttons::OkCancel) != Answer::Ok) {
        out.asked = true;
        return out;
    }
    AggregationPost post;
    {
        const Dialogs::Busy busy(dialogs);
        // The body carries the trimmed INN, and the product group goes in the query string.
        post = postAggregation(session, setsAggregationBody(inn.trimmed(), grid),
                               QStringLiteral("?pg=") + session.productGroup());
    }
    if (!post.signedOk) {
        dialogs.error(QStringLiteral("Не удалось подписать документ. Проверьте ЭЦП"));
    } else if (!post.answer.answered()) {
        // If the request went out with no transport failure yet got no answer, the document may
        // still have been created, so that text is shown instead of a plain no-answer message.
        dialogs.error(post.answer.requestSent && post.answer.failure.isEmpty()
                          ? gismt::mayBeCreatedText(QStringLiteral("формирования наборов"))
                          : net::noAnswerText(post.answer, gismt::kMsgServerDown));
    } else if (!post.accepted()) {
        dialogs.error(QStringLiteral("Ошибка (") + QString::number(post.answer.status) +
                      QStringLiteral(") ") + gismt::errorMessage(post.answer.body));
    } else {
        // Only an accepted post yields an id. Following it is offered, passing 10000 to
        // followAggregation.
        out.id = answerId(post.answer.body);
        if (dialogs.confirm(kSetsDocument + out.id + QStringLiteral(" успешно создан в системе") + kCrlf +
                            QStringLiteral("Вы хотите узнать результат его обработки?")))
            out.followedOk = followAggregation(session, out.id, 10000, kSetsDocument);
    }
    // Whatever the post's outcome, the table becomes kind NABOR, and label printing is offered
    // when a token is present.
    table.setKind(kKindNabor);
    if (session.haveToken() &&
        dialogs.message(MessageKind::Warning, {}, QStringLiteral("Вы хотите распечатать этикетки?"),
                        Buttons::OkCancel) == Answer::Ok) {
        {
            const Dialogs::Busy busy(dialogs);
            gismt::checkWholeTable(gismt::GisLink::of(session), table, dialogs);
        }
        addPrintOrderColumn(table);
        if (hooks.showPrintTab)
            hooks.showPrintTab();
    }
    return out;
}

} // namespace circulation
