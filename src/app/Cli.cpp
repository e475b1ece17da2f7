#include "app/Cli.h"

#include "app/CliNet.h"

#include "app/CliCatalogue.h"
#include "app/CliCheck.h"
#include "app/CliCirculation.h"
#include "app/CliCrpt.h"
#include "app/CliEdo.h"
#include "app/CliImport.h"
#include "app/CliIntroduce.h"
#include "app/CliLabels.h"
#include "app/CliPack.h"
#include "app/CliReport.h"
#include "app/CliScan.h"
#include "app/CliSendDoc.h"
#include "app/CliSets.h"
#include "app/CliSign.h"
#include "app/CliSuz.h"
#include "app/CliUpd.h"
#include "codes/CodeRules.h"

#include <QFileInfo>

namespace {

const CliOption kInn{"inn", "ИНН", "ИНН участника оборота вместо ИНН из настроек"};
const CliOption kFilter{"filter", "N", "вид файла с кодами, как в окне открытия файла: 1..5"};
const CliOption kRequisites{"requisites", "ФАЙЛ", "файл реквизитов этикеток"};

} // namespace

const QList<CliVerb>& cliVerbs()
{
    static const QList<CliVerb> verbs = {
        {"split-code",
         "split-code [--inn INN] [--scanner] CODE...",
         runSplitCode,
         {kInn, {"scanner", nullptr, "коды считаны сканером"}}},
        {"import",
         "import [--inn INN] [--filter N | --xlsx | --pdf | --tsd] [--requisites FILE] FILE...",
         runImport,
         {kInn,
          kFilter,
          {"xlsx", nullptr, "таблица Excel"},
          {"pdf", nullptr, "файл PDF с кодами"},
          {"tsd", nullptr, "выгрузка из ТСД"},
          kRequisites}},
        {"lookup-inn", "lookup-inn INN", runLookupInn, {}},
        {"set-secret", "set-secret dadata-api-key   (значение со стандартного ввода)", runSetSecret, {}},
        {"crpt", "crpt FILE", runCrpt, {}, true},
        {"certs", "certs", runCerts, {}},
        {"sign",
         "sign [--detached] [--thumbprint T] FILE   (пароль ключа со стандартного ввода)",
         runSign,
         {{"detached", nullptr, "открепленная подпись"},
          {"thumbprint", "ОТПЕЧАТОК", "отпечаток сертификата вместо сохраненного в настройках"}}},
        {"send-doc",
         "send-doc --type ТИП ФАЙЛ   (пароль ключа со стандартного ввода)",
         runSendDoc,
         {{"type", "ТИП", "тип документа ГИС МТ"}}},
        {"check-codes", "check-codes [--inn INN] [--filter N] FILE...", runCheckCodes, {kInn, kFilter}},
        {"upd",
         "upd (--out PATH | --send [--edo-draft]) [--buyer-inn INN] [--buyer-name TEXT] [--number TEXT] "
         "[--date DD.MM.YYYY] [--mrp] [--format 5.03|5.01] [--kind KIND] [--turnover TEXT] [--basis-name "
         "TEXT] "
         "[--basis-number TEXT] [--basis-date DD.MM.YYYY] [--withdrawal 1|2|3|4] [--price-file FILE] "
         "[--all-price PRICE [--zero-only]] [--discount PERCENT] [--all-vat RATE] [--gtin-card GTIN]... "
         "[--name GTIN=TEXT]... [--unit GTIN=TEXT]... [--price GTIN=PRICE]... [--vat GTIN=RATE]... "
         "[--signer \"Фамилия Имя Отчество\"] [--post TEXT] [--filter N] CODEFILE...   (пароль ключа со "
         "стандартного ввода)",
         runUpd, updOptions()},
        {"edo-id", "edo-id", runEdoId, {}},
        {"edo-list", "edo-list (--incoming | --outgoing) [--from DD.MM.YYYY] [--to DD.MM.YYYY] [--count N]",
         runEdoList, edoListOptions()},
        {"edo-get", "edo-get (--incoming ID | --outgoing ID) (--xml | --pdf | --zip) --out PATH", runEdoGet,
         edoGetOptions()},
        {"edo-sign",
         "edo-sign (--outgoing ID | --incoming ID --type TYPE [--signer \"Фамилия Имя Отчество\"] [--post "
         "TEXT])   "
         "(пароль ключа со стандартного ввода)",
         runEdoSign, edoSignOptions()},
        {"edo-codes", "edo-codes (--incoming ID | --outgoing ID | --file FILE.xml) [--line N]", runEdoCodes,
         edoCodesOptions()},
        {"labels",
         "labels [--layout N | --template FILE] [--numbering FIRST] [--vid TEXT] [--prz TEXT] [--requisites "
         "FILE] "
         "[--range A-B] (--pdf OUT.pdf | --printer NAME) CODEFILE",
         runLabels,
         {{"layout", "N", "встроенный макет этикетки: 0..5"},
          {"template", "ФАЙЛ", "файл шаблона этикетки"},
          {"numbering", "N", "нумеровать этикетки начиная с N"},
          {"vid", "ТЕКСТ", "вид товара на этикетке"},
          {"prz", "ТЕКСТ", "производитель на этикетке"},
          kRequisites,
          {"range", "A-B", "печатать только страницы с A по B"},
          {"pdf", "ФАЙЛ", "записать этикетки в файл PDF"},
          {"printer", "ИМЯ", "печатать на принтер"}}},
        {"scan",
         "scan (--serial DEVICE | --listen ADDRESS[:PORT] | --stdin) [--mode add|verify|delete] [--count N] "
         "[--emulate-keyboard] [--filter N | --xlsx | --tsd] [CODEFILE]",
         runScan,
         {{"serial", "УСТРОЙСТВО", "сканер на последовательном порту (9600 8N1)"},
          {"listen", "АДРЕС[:ПОРТ]", "ждать телефон со сканером на этом адресе"},
          {"stdin", nullptr, "сканер-клавиатура: каждая строка стандартного ввода - одно считывание"},
          {"mode", "РЕЖИМ", "add - добавление, verify - сверка, delete - удаление"},
          {"count", "N", "закончить после N считываний"},
          {"emulate-keyboard", nullptr, "печатать коды с телефона в окно, где фокус ввода"},
          kFilter,
          {"xlsx", nullptr, "таблица Excel"},
          {"tsd", nullptr, "выгрузка из ТСД"}}},
        {"compare-tsd",
         "compare-tsd [--filter N | --xlsx | --tsd] CODEFILE TSDFILE",
         runCompareTsd,
         {kFilter, {"xlsx", nullptr, "таблица Excel"}, {"tsd", nullptr, "выгрузка из ТСД"}}},
        {"sscc",
         "sscc [--prefix GCP] [--extension D] [--from N] [--count N] | sscc --check CODEFILE...",
         runSscc,
         {{"prefix", "GCP", "префикс предприятия (8-10 цифр) вместо сохраненного"},
          {"extension", "D", "цифра расширения 0..9 вместо сохраненной"},
          {"from", "N", "начать нумерацию с N вместо сохраненного номера"},
          {"count", "N", "сколько кодов сгенерировать (10)"},
          {"check", nullptr, "проверить, что коды из файлов еще свободны"}}},
        {"pack",
         "pack [--document aggregation|transformation|disaggregation] [--pack-type kigu|sscc|kitu|set] "
         "[--pack CODE] [--operation adding|removing] [--items-per-pack N [--pack-codes FILE]... [--prefix "
         "GCP] "
         "[--extension D] [--from N]] [--table FILE.xlsx [--sheet NAME] | --tsd FILE] [--one-document] "
         "(--send | --out FILE.xml | --out FILE.xlsx) [--filter N] [CODEFILE...]",
         runPack,
         {{"document", "ВИД", "вид документа: aggregation, transformation, disaggregation"},
          {"pack-type", "ТИП", "тип упаковки: kigu, sscc, kitu, set"},
          {"pack", "КОД", "код упаковки (SSCC) или трансформируемая/расформируемая упаковка"},
          {"operation", "ОПЕРАЦИЯ", "adding - добавление, removing - изъятие"},
          {"items-per-pack", "N", "распределить вложения по N в упаковку"},
          {"pack-codes", "ФАЙЛ", "файл с кодами упаковок (можно несколько раз)"},
          {"prefix", "GCP", "префикс предприятия для SSCC"},
          {"extension", "D", "цифра расширения SSCC"},
          {"from", "N", "первый порядковый номер SSCC"},
          {"table", "ФАЙЛ", "таблица Excel с данными для агрегации"},
          {"sheet", "ЛИСТ", "лист таблицы (первый, если не указан)"},
          {"tsd", "ФАЙЛ", "выгрузка из ТСД"},
          {"one-document", nullptr, "единый документ на все агрегации"},
          {"send", nullptr, "отправить в ГИС МТ"},
          {"out", "ФАЙЛ", "записать файл выгрузки (.xml) или таблицу агрегации (.xlsx)"},
          kFilter}},
        {"sets",
         "sets --set-codes FILE [--set-codes FILE]... [--check] [--partial] (--send | --out FILE.xml | --out "
         "FILE.xlsx) [--filter N] CODEFILE...",
         runSets,
         {{"set-codes", "ФАЙЛ", "файл с кодами наборов (можно несколько раз)"},
          {"check", nullptr, "проверить коды в ГИС МТ перед формированием"},
          {"partial", nullptr, "формировать наборы, даже если собрать удастся не все"},
          {"send", nullptr, "отправить документ формирования наборов в ГИС МТ"},
          {"out", "ФАЙЛ", "записать файл для загрузки в ЛК (.xml) или таблицу наборов (.xlsx)"},
          kFilter}},
        {"update-check",
         "update-check [--install]",
         runUpdateCheck,
         {{"install", nullptr, "скачать новую версию, проверить ее подпись и заменить программу"}}},
        {"suz-create",
         "suz-create [--code-type ТИП] [--release СПОСОБ] [--price МРЦ] [--description ТЕКСТ] "
         "[--production-id ID] "
         "[--country СТРАНА] [--product-code КОД] ФАЙЛ   (пароль ключа со стандартного ввода)",
         runSuzCreate,
         {{"code-type", "ТИП", "тип кода маркировки: Единица товара, Групповая потреб. упаковка, Набор"},
          {"release", "СПОСОБ", "способ выпуска: Произведен в РФ, Ввезен в РФ"},
          {"price", "МРЦ", "максимальная розничная цена (табак)"},
          {"description", "ТЕКСТ", "описание заказа"},
          {"production-id", "ID", "ID производства"},
          {"country", "СТРАНА", "страна производства"},
          {"product-code", "КОД", "код продукта"}}},
        {"suz-orders",
         "suz-orders [--check] [--out FILE.xlsx]",
         runSuzOrders,
         {{"check", nullptr, "проверить доступность КМ"},
          {"out", "ФАЙЛ", "сохранить список в формате Excel"}}},
        {"suz-codes",
         "suz-codes [--order ID [--gtin GTIN]] [--take Подзаказ|Заказ|Все] [--again] [--out PATH]",
         runSuzCodes,
         {{"order", "ID", "номер заказа"},
          {"gtin", "GTIN", "GTIN подзаказа"},
          {"take", "СПОСОБ", "что скачать: Подзаказ, Заказ, Все"},
          {"again", nullptr, "скачать повторно массив кодов"},
          {"out", "ПУТЬ", "ответ на диалог сохранения, когда настройки его задают"}}},
        {"suz-close",
         "suz-close --order ID [--gtin GTIN]   (пароль ключа со стандартного ввода)",
         runSuzClose,
         {{"order", "ID", "номер заказа"}, {"gtin", "GTIN", "GTIN подзаказа"}}},
        {"introduce",
         "introduce [--kind N|НАЗВАНИЕ] [--date ДД.ММ.ГГГГ] [--tnved КОД] [--permit-kind N|НАЗВАНИЕ] "
         "[--permit-number ТЕКСТ] [--permit-date ДД.ММ.ГГГГ] [--product-name ТЕКСТ] [--country N|НАЗВАНИЕ] "
         "[--exporter-inn ТЕКСТ] [--exporter-name ТЕКСТ] [--primary-doc ТЕКСТ] [--primary-doc-date "
         "ДД.ММ.ГГГГ] "
         "[--declaration НОМЕР] [--declaration-date ДД.ММ.ГГГГ] [--filter N] (--out ФАЙЛ | --send) ФАЙЛ...   "
         "(пароль ключа со стандартного ввода)",
         runIntroduce,
         {{"kind", "N", "вид ввода в оборот: номер 0..5 или название"},
          {"date", "ДД.ММ.ГГГГ", "дата производства, получения или импорта"},
          {"tnved", "КОД", "код ТН ВЭД"},
          {"permit-kind", "N", "вид документа соответствия: 0 сертификат, 1 декларация"},
          {"permit-number", "ТЕКСТ", "номер документа соответствия"},
          {"permit-date", "ДД.ММ.ГГГГ", "дата документа соответствия"},
          {"product-name", "ТЕКСТ", "наименование товаров"},
          {"country", "N", "страна экспортер: номер 0..3 или название"},
          {"exporter-inn", "ТЕКСТ", "ИНН экспортера"},
          {"exporter-name", "ТЕКСТ", "наименование экспортера"},
          {"primary-doc", "ТЕКСТ", "номер первичного документа"},
          {"primary-doc-date", "ДД.ММ.ГГГГ", "дата первичного документа"},
          {"declaration", "НОМЕР", "номер декларации на товары"},
          {"declaration-date", "ДД.ММ.ГГГГ", "дата декларации"},
          {"out", "ФАЙЛ", "создать файл для ввода в оборот (.xml добавляется)"},
          {"send", nullptr, "отправить в ГИС МТ"},
          kFilter}},
        {"report",
         "report [--kind N|НАЗВАНИЕ] [--reason N|НАЗВАНИЕ] [--kpp КПП] [--fias ФИАС] [--address АДРЕС] "
         "[--with-child] [--wait СЕКУНДЫ] [--filter N] --send ФАЙЛ... | --status ОТЧЕТ | --receipt ОТЧЕТ | "
         "--places | --fias-by-address --address АДРЕС   (пароль ключа со стандартного ввода)",
         runReport,
         {{"kind", "N", "вид отчета: 0 Нанесение, 1 Отбраковка"},
          {"reason", "N", "причина отбраковки: номер или название"},
          {"kpp", "КПП", "КПП места осуществления деятельности"},
          {"fias", "ФИАС", "код ФИАС места осуществления деятельности"},
          {"address", "АДРЕС", "адрес производства (выбытия)"},
          {"with-child", nullptr, "списывать все вложенные элементы"},
          {"wait", "СЕКУНДЫ", "сколько ждать обработки отчета (900)"},
          {"send", nullptr, "отправить отчет о нанесении или отбраковке"},
          {"status", "ОТЧЕТ", "статус отчета"},
          {"receipt", "ОТЧЕТ", "квитанция отчета"},
          {"places", nullptr, "места осуществления деятельности из СУЗ"},
          {"fias-by-address", nullptr, "код ФИАС по адресу"},
          kFilter}},
        {"nk-send",
         "nk-send [--moderation] [--batch] [--generate-gtin] CARD...   (пароль ключа со стандартного ввода)",
         runNkSend,
         {{"moderation", nullptr, "отправить на модерацию, а не в черновики"},
          {"batch", nullptr, "все карточки одним фидом, как строки таблицы"},
          {"generate-gtin", nullptr, "сгенерировать недостающие ГТИН"}}},
        {"nk-feed", "nk-feed FEED_ID", runNkFeed, {}},
        {"nk-list",
         "nk-list [--status \"Любой статус\"|Опубликована|Черновик|\"В архиве\"] [--all]",
         runNkList,
         {{"status", "СТАТУС", "статус карточек"}, {"all", nullptr, "все карточки, даже больше 1000"}}},
        {"nk-sign", "nk-sign [GTIN...]   (пароль ключа со стандартного ввода)", runNkSign, {}},
        {"nk-product",
         "nk-product [--name] GTIN",
         runNkProduct,
         {{"name", nullptr, "только наименование товара"}}},
        {"gtin-card",
         "gtin-card [--save ПОЛЯ | --delete] GTIN",
         runGtinCard,
         {{"save", nullptr, "записать описание из полей"},
          {"delete", nullptr, "удалить описание"},
          {"name", "ТЕКСТ", "наименование"},
          {"inn", "ИНН", "ИНН производителя/импортера"},
          {"kind", "ТЕКСТ", "вид изделия"},
          {"brand", "ТЕКСТ", "брэнд"},
          {"model", "ТЕКСТ", "модель/артикул"},
          {"color", "ТЕКСТ", "цвет"},
          {"size", "ТЕКСТ", "размер"},
          {"country", "ТЕКСТ", "страна"},
          {"material", "ТЕКСТ", "тип текстиля"},
          {"tnved", "КОД", "код ТН ВЭД"},
          {"tnved-name", "ТЕКСТ", "наименование кода ТН ВЭД"},
          {"price", "ЦЕНА", "цена"},
          {"picture", "ФАЙЛ", "рисунок"},
          {"made", "ДД.ММ.ГГГГ", "дата производства"},
          {"text", "СТРОКА", "строка описания (можно несколько)"},
          {"extra", "ИМЯ=ЗНАЧЕНИЕ", "дополнительный реквизит (до пяти)"}}},
    };
    static const QList<CliVerb> all = verbs + circulationVerbs();
    return all;
}

const CliVerb* findVerb(const QString& name)
{
    for (const CliVerb& v : cliVerbs())
        if (name == QLatin1String(v.name))
            return &v;
    return nullptr;
}

int runVerb(const CliVerb& verb, CliContext& ctx)
{
    QString error;
    if (!ctx.opts.parse(ctx.args, verb.options, &error))
        return ctx.fail(error + QStringLiteral("\nСправка: tarvenkol ") + QLatin1String(verb.name) +
                        QStringLiteral(" --help"));
    if (ctx.opts.help) {
        ctx.out += cliHelpText(verb.usage, verb.options).toUtf8();
        return 0;
    }
    return verb.run(ctx);
}

const QString kMsgNoCodes = QStringLiteral("В файле нет кодов маркировки");

QString outputIsInputText(const QString& output, const QStringList& inputs)
{
    // Through links and relative names alike: the file a path ends at.
    const auto real = [](const QString& path) {
        const QFileInfo f(path);
        const QString canonical = f.canonicalFilePath();
        return canonical.isEmpty() ? f.absoluteFilePath() : canonical;
    };
    const QString out = real(output);
    for (const QString& in : inputs)
        if (!in.isEmpty() && real(in) == out)
            return QStringLiteral("Файл \"") + output +
                   QStringLiteral("\" указан и как исходный, и как результат: он был бы перезаписан");
    return {};
}

QString sendOrOutProblem(const CliArgs& opts, const QString& outName)
{
    if (opts.isSet("send") != opts.value("out").isEmpty())
        return QStringLiteral("Укажите --send или --out ") + outName;
    return {};
}

QString sendOrTableOutProblem(const CliArgs& opts)
{
    if (QString p = sendOrOutProblem(opts); !p.isEmpty())
        return p;
    const QString out = opts.value("out");
    if (out.isEmpty() || out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        out.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return {};
    return QStringLiteral("Файл результата должен оканчиваться на .xml или .xlsx");
}

int tableSaved(CliContext& ctx, bool saved, const QString& out)
{
    if (!saved)
        return ctx.fail(QStringLiteral("Не удалось сохранить таблицу в файл ") + out);
    ctx.err += (QStringLiteral("Таблица сохранена в файл  ") + out).toUtf8() + '\n';
    return 0;
}

bool takeDataDir(QStringList& args, const QString& exeDir, AppPaths* paths, QString* error)
{
    bool given = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == QLatin1String("--data-dir") && i + 1 == args.size()) || a == QLatin1String("--data-dir=")) {
            *error = QStringLiteral("Не указана папка данных: --data-dir ПАПКА");
            return false;
        }
        given = given || a == QLatin1String("--data-dir") || a.startsWith(QLatin1String("--data-dir="));
    }
    *paths = AppPaths::fromArguments(args, exeDir);
    if (given && !QFileInfo(paths->programDir()).isDir()) {
        *error = QStringLiteral("Папка данных \"") + paths->programDir() + QStringLiteral("\" не найдена");
        return false;
    }
    return true;
}

int runSplitCode(CliContext& ctx)
{
    const QString inn = ctx.opts.value("inn");
    const bool scanner = ctx.opts.isSet("scanner");
    const QStringList& codesIn = ctx.opts.positional;
    if (codesIn.isEmpty())
        return ctx.fail(QStringLiteral("Не указан ни один код маркировки"));
    for (const QString& raw : codesIn)
        if (raw.trimmed().isEmpty())
            return ctx.fail(QStringLiteral("Пустой код маркировки: укажите код непустой строкой"));
    for (const QString& raw : codesIn) {
        const QString code = codes::replaceGsSubstitutes(raw);
        const codes::SplitCode c =
            scanner ? codes::splitScannedCode(codes::dropLeadingFnc1(code)) : codes::splitFileCode(code, inn);
        ctx.print(c.id + QLatin1Char('\t') + c.key);
    }
    return 0;
}
