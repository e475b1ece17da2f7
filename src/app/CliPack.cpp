#include "app/CliPack.h"

#include "app/CliDialogs.h"
#include "app/CliImport.h"
#include "circulation/PackTable.h"
#include "circulation/PackingSend.h"
#include "circulation/Sscc.h"
#include "codes/CodeImport.h"
#include "codes/CodeTable.h"
#include "codes/XlsxTableReader.h"
#include "core/AtomicFile.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "gismt/CodeInfo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace circulation;

namespace {

const QString kMsgNoPackFile =
    QStringLiteral("Вы открыли таблицу не соответствующую формату для массовой агрегации");

// The window's answers where the verb cannot ask: go on with sends, distributions and the
// follow-up; stop where a run would go on after a failure or print labels.
Answer headlessAnswer(const QString& text, Buttons)
{
    if (text.contains(QStringLiteral("Продолжить дальнейшее создание?")) ||
        text.contains(QStringLiteral("Вы хотите распечатать этикетки?")))
        return Answer::Cancel;
    return Answer::Ok;
}

struct SsccStart
{
    QString prefix;
    int extension = 0;
    QString from; // the first serial number, as given
};

// Where new SSCCs start: the prefix, extension and first number from the options, else the
// ones stored for the participant. Returns the problem, empty when all three are sound.
QString readSsccStart(const CliContext& ctx, const SsccSettings& stored, SsccStart* start)
{
    start->prefix = ctx.opts.value("prefix", stored.prefix()).trimmed();
    if (QString p = prefixProblem(start->prefix); !p.isEmpty())
        return p;
    start->extension = stored.extension();
    if (ctx.opts.isSet("extension")) {
        const QString v = ctx.opts.value("extension").trimmed();
        if (v.size() != 1 || !v.at(0).isDigit())
            return QStringLiteral("Расширение SSCC должно быть цифрой от 0 до 9");
        start->extension = v.at(0).digitValue();
    }
    start->from = ctx.opts.value("from", QString::number(stored.nextNumber()));
    return startNumberProblem(start->from);
}

const QString kMsgNeedInn =
    QStringLiteral("Для сохранения GCP предприятия необходимо указать ИНН организации");

QString participantInn(const CliContext& ctx)
{
    return OwnerSettings(IniFile(ctx.paths.iniFile(), IniFile::kMainWindowReadLimit)).inn().trimmed();
}

QStringList fileLines(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = cp1251::decode(bytes);
    QStringList out;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

int runSsccCheck(CliContext& ctx)
{
    const QStringList& files = ctx.opts.positional;
    if (files.isEmpty())
        return ctx.fail(QStringLiteral("Не указан файл с кодами SSCC"));
    CodeTable table;
    QVector<QStringList> rows;
    for (const QString& file : files) {
        bool ok = false;
        for (const QString& code : fileLines(file, &ok))
            rows.append({QString(), code});
        if (!ok)
            return ctx.fail(QStringLiteral("Не удалось открыть файл ") + file);
    }
    if (rows.isEmpty())
        return ctx.fail(kMsgNoCodes);
    table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
    completeSsccColumn(table);

    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    gismt::checkWholeTable(gismt::GisLink::of(gis.session), table, gis.dialogs);
    const SsccCheck check = classifySsccRows(table);
    ctx.print(QStringLiteral("SSCC\tСтатус"));
    for (int r = 0; r < table.rowCount(); ++r)
        ctx.print(table.cell(r, 1) + QLatin1Char('\t') + table.cell(r, 3));
    ctx.err += ssccCheckText(check).toUtf8() + '\n';
    return check.used == 0 && check.unknown == 0 && check.free > 0 ? 0 : 1;
}

} // namespace

int runSscc(CliContext& ctx)
{
    if (ctx.opts.isSet("check"))
        return runSsccCheck(ctx);
    if (!ctx.opts.positional.isEmpty())
        return ctx.fail(QStringLiteral("Неизвестный аргумент: ") + ctx.opts.positional.first());
    const QString inn = participantInn(ctx);
    if (inn.isEmpty())
        return ctx.fail(kMsgNeedInn);
    SsccSettings stored(IniFile(ctx.paths.iniFile()), inn);
    SsccStart at;
    if (const QString p = readSsccStart(ctx, stored, &at); !p.isEmpty())
        return ctx.fail(p);
    const QString count = ctx.opts.value("count", QStringLiteral("10"));
    if (const QString p = countProblem(count); !p.isEmpty())
        return ctx.fail(p);
    const qint64 start = at.from.trimmed().toLongLong();
    const int n = count.trimmed().toInt();
    QString problem;
    const QStringList codes = ssccRange(at.prefix, at.extension, start, n, &problem);
    if (!problem.isEmpty())
        return ctx.fail(problem);
    if (!stored.setNextNumber(start + n))
        return ctx.fail(QStringLiteral("Не удалось сохранить следующий номер SSCC в настройках"));
    for (const QString& c : codes)
        ctx.print(c);
    if (ssccFolder(ctx.paths.programDir()).isEmpty()) {
        ctx.err += QStringLiteral("У Вас не достаточно прав для сохранения кодов в папке с программой\r\n"
                                  "Сохраните их самостоятельно в другом месте\n")
                       .toUtf8();
        return 1;
    }
    const QString path =
        saveInSsccFolder(ctx.paths.programDir(), ssccListName(n, QDateTime::currentDateTime()), codes);
    if (path.isEmpty()) {
        ctx.err +=
            QStringLiteral("Сгенерированные SSCC-коды не удалось сохранить\r\nСохраните их самостоятельно\n")
                .toUtf8();
        return 1;
    }
    ctx.err +=
        (QStringLiteral("Сгенерированные SSCC-коды успешно сохранены в файл:\r\n") + path).toUtf8() + '\n';
    return 0;
}

int runPack(CliContext& ctx)
{
    PackingRequest request;
    const QString document = ctx.opts.value("document", QStringLiteral("aggregation"));
    const QStringList documents = {QStringLiteral("aggregation"), QStringLiteral("transformation"),
                                   QStringLiteral("disaggregation")};
    if (!documents.contains(document))
        return ctx.fail(QStringLiteral("Вид документа: aggregation, transformation или disaggregation"));
    request.document = PackDocument(documents.indexOf(document));
    const QStringList kinds = {QStringLiteral("kigu"), QStringLiteral("sscc"), QStringLiteral("kitu"),
                               QStringLiteral("set")};
    const QString kind = ctx.opts.value("pack-type", QStringLiteral("sscc"));
    if (!kinds.contains(kind))
        return ctx.fail(QStringLiteral("Тип упаковки: kigu, sscc, kitu или set"));
    request.kind = PackKind(kinds.indexOf(kind));
    const QString operation = ctx.opts.value("operation", QStringLiteral("adding"));
    if (operation != QLatin1String("adding") && operation != QLatin1String("removing"))
        return ctx.fail(QStringLiteral("Тип операции: adding или removing"));
    request.adding = operation == QLatin1String("adding");
    request.oneDocument = ctx.opts.isSet("one-document");
    request.pack = ctx.opts.value("pack");
    request.inn = participantInn(ctx);

    if (const QString p = sendOrTableOutProblem(ctx.opts); !p.isEmpty())
        return ctx.fail(p);
    const QString out = ctx.opts.value("out");
    const bool xlsxOut = out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);

    const QString tableFile = ctx.opts.value("table");
    const QString tsdFile = ctx.opts.value("tsd");
    const QStringList& codeFiles = ctx.opts.positional;
    const QStringList packFiles = ctx.opts.values("pack-codes");
    const int sources = int(!tableFile.isEmpty()) + int(!tsdFile.isEmpty()) + int(!codeFiles.isEmpty());
    if (sources > 1)
        return ctx.fail(QStringLiteral("Укажите один источник таблицы: файлы кодов, --table или --tsd"));
    if (!out.isEmpty()) {
        if (const QString clash =
                outputIsInputText(out, QStringList{tableFile, tsdFile} + codeFiles + packFiles);
            !clash.isEmpty())
            return ctx.fail(clash);
    }
    const bool perPack = ctx.opts.isSet("items-per-pack");
    if (perPack && codeFiles.isEmpty())
        return ctx.fail(QStringLiteral("Распределять по упаковкам можно только коды из файлов кодов"));

    CliDialogs dialogs;
    showOnStderr(ctx, dialogs);
    dialogs.decide = headlessAnswer;
    CodeTable table;
    if (!tableFile.isEmpty()) {
        const QString sheetName = ctx.opts.value("sheet");
        const auto sheet =
            sheetName.isEmpty() ? xlsx::readFirstSheet(tableFile) : xlsx::readSheet(tableFile, sheetName);
        const QVector<PackRow> rows = sheet ? aggregationRowsOfSheet(sheet->rows) : QVector<PackRow>();
        if (rows.isEmpty())
            return ctx.fail(kMsgNoPackFile);
        fillMultiPack(table, rows, packColumnCaption(request.kind));
        if (request.kind == PackKind::Sscc && request.pack.isEmpty())
            request.pack = rows.first().pack;
    } else if (!tsdFile.isEmpty()) {
        QFile f(tsdFile);
        if (!f.open(QIODevice::ReadOnly))
            return ctx.fail(QStringLiteral("Не удалось открыть файл выгрузки из ТСД"));
        const QVector<PackRow> rows = aggregationRowsOfTsd(f.readAll());
        if (rows.isEmpty())
            return ctx.fail(kMsgNoCodes);
        fillMultiPack(table, rows, packColumnCaption(request.kind));
    } else if (!codeFiles.isEmpty()) {
        int filter = 1;
        if (ctx.opts.isSet("filter") && !ctx.opts.intValue("filter", 1, 5, &filter))
            return ctx.fail(kMsgFilterRange);
        QString error;
        if (!loadImported(importCodeFilesExplained(codeFiles, filter, request.inn), table, &error))
            return ctx.fail(error);
        if (!table.isFilled())
            return ctx.fail(kMsgNoCodes);
    } else if (request.document != PackDocument::Disaggregation) {
        return ctx.fail(QStringLiteral("Не указан файл с кодами"));
    }

    if (perPack) {
        const QString n = ctx.opts.value("items-per-pack");
        if (const QString p = perPackProblem(n); !p.isEmpty())
            return ctx.fail(p);
        if (!packFiles.isEmpty()) {
            PackCodes packs = readPackCodeFiles(packFiles, request.inn);
            if (!packs.error.isEmpty())
                return ctx.fail(packs.error);
            if (packs.codes.isEmpty())
                return ctx.fail(QStringLiteral("В файлах нет кодов упаковок"));
            if (!distributeOverPackCodes(table, packs.codes, n.trimmed().toInt(), dialogs,
                                         ctx.paths.programDir(), QDateTime::currentDateTime())) {
                ctx.out.clear();
                return 1;
            }
        } else {
            if (request.inn.isEmpty() && (!ctx.opts.isSet("prefix") || !ctx.opts.isSet("from")))
                return ctx.fail(kMsgNeedInn);
            SsccSettings stored(IniFile(ctx.paths.iniFile()), request.inn);
            SsccStart at;
            if (const QString p = readSsccStart(ctx, stored, &at); !p.isEmpty())
                return ctx.fail(p);
            qint64 next = 0;
            const QString p = distributeOverSscc(table, at.prefix, at.extension,
                                                 at.from.trimmed().toLongLong(), n.trimmed().toInt(), &next);
            if (!p.isEmpty())
                return ctx.fail(p);
            // The next run must not make these SSCCs again.
            if (!request.inn.isEmpty() && !stored.setNextNumber(next))
                return ctx.fail(QStringLiteral("Не удалось сохранить следующий номер SSCC в настройках"));
        }
        if (request.kind == PackKind::Sscc && request.pack.isEmpty())
            request.pack = table.cell(0, 2);
    }

    // A code twice in the table would make GIS MT cancel the document; headless, nobody can
    // choose which row goes.
    if (table.isFilled()) {
        CodeTable copy;
        copy.reset(table.headers(), {}, table.rows());
        QString question;
        copy.findDuplicates(1, [&question](const CodeTable::DuplicateQuestion& q) {
            question = CodeTable::duplicateQuestionText(q);
            return CodeTable::DuplicateAnswer::Stop;
        });
        if (!question.isEmpty())
            return ctx.fail(question);
    }

    if (xlsxOut)
        return tableSaved(ctx, saveAggregationXlsx(table, out).ok, out);
    if (!out.isEmpty()) {
        const UploadFile file = packingUploadFile(table, request);
        if (!file.problem.isEmpty())
            return ctx.fail(file.problem);
        if (!writeFileAtomically(out, file.bytes).ok)
            return ctx.fail(QStringLiteral("Ошибка создания файла"));
        ctx.err += (file.doneText + QFileInfo(out).fileName()).toUtf8() + '\n';
        return 0;
    }

    CliGis gis(ctx);
    showOnStderr(ctx, gis.dialogs);
    gis.dialogs.decide = headlessAnswer;
    QString error;
    if (!gis.session.ensureToken(&error))
        return ctx.fail(error);
    const PackingSent sent = sendPacking(gis.session, table, request);
    for (const QString& id : sent.ids)
        ctx.print(id);
    return sent.failed == PackingSent::Field::None && !sent.asked && sent.allCreated && sent.followedOk ? 0
                                                                                                        : 1;
}
