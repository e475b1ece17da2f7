// The report verb against the stand over HTTPS: an application report followed to its receipt,
// the refusals before anything is sent, a dropout report, a report that never finishes, the
// status and receipt on demand, places of activity and the FIAS identifier of an address.
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "support/GisStand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testutil::GisStandShared;

namespace {

// A participant whose INN passes the check, with a certificate of its own.
const QString kInn = QStringLiteral("7707083893");
const QString kConnection = QStringLiteral("conn-rep");
const QChar kGs(0x1D);

GisStandShared& shared()
{
    static GisStandShared s(kInn);
    return s;
}

class ReportVerbs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared().ok) << "the stand did not start";
        stand().clearFaults();
        stand().clearJournal();
        stand().control("DELETE", "/control/suz");
        stand().control("POST", "/control/codes/clear");
        const QJsonObject participant{{"inn", kInn}, {"connections", QJsonArray{kConnection}}};
        ASSERT_EQ(stand().control("POST", "/control/participant", QJsonDocument(participant).toJson()).status,
                  200);
        stand().writeHosts(dir.filePath("Tarvenkol.ini"));
        IniFile ini(dir.filePath("Tarvenkol.ini"));
        ini.writeString("Ovner", "INN", kInn);
        ini.writeString("CRPT", "TG", "0");
        ini.writeString("CRPT", "ThumbPrint", shared().thumbprint);
        ini.writeString("Crypto", "CertDir", shared().certFolder);
        ini.writeString(kInn, "IdConnect", kConnection);
    }
    static testutil::StandProcess& stand() { return shared().stand; }

    testutil::RunResult run(QStringList args)
    {
        qputenv("TARVENKOL_SECRETS", dir.filePath("secrets/s.json").toUtf8());
        const testutil::RunResult r = testutil::run(QStringList{"--data-dir", dir.path()} + args);
        qunsetenv("TARVENKOL_SECRETS");
        return r;
    }
    QJsonArray requests(const QString& prefix)
    {
        QJsonArray out;
        for (const QJsonValue& v : stand().journal())
            if (v.toObject().value("path").toString().startsWith(prefix))
                out.append(v);
        return out;
    }
    // Registers count codes in status and writes them with a crypto tail into a code file.
    QStringList codes(int count, const QString& status)
    {
        const net::ApiResult r = stand().control(
            "POST", "/control/codes",
            QJsonDocument(QJsonObject{{"generate", count}, {"status", status}, {"owner", kInn}}).toJson());
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.body.toUtf8()).object()["codes"].toArray())
            out << v.toString();
        return out;
    }
    QString codeFile(const QStringList& ids, const QString& name = "codes.txt")
    {
        QString text;
        for (const QString& id : ids)
            text += id + kGs + "93Ab1c\r\n";
        const QString path = dir.filePath(name);
        testutil::writeAll(path, cp1251::encode(text));
        return path;
    }
    QStringList registerLines()
    {
        QFile f(dir.filePath("reports.ini"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n");
    }
    static QStringList lines(const QByteArray& out)
    {
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }
    static QJsonObject body(const QJsonValue& request)
    {
        return QJsonDocument::fromJson(request.toObject()["body"].toString().toUtf8()).object();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportVerbs, ApplicationReportIsFollowedToItsReceipt)
{
    const QStringList emitted = codes(2, "EMITTED");
    const QStringList introduced = codes(1, "INTRODUCED");
    ASSERT_EQ(emitted.size(), 2);
    // A repeat and a code in circulation: the repeat goes, the question removes the other.
    const auto r = run({"report", "--send", "--kpp", "770101001", "--wait", "30",
                        codeFile(emitted + introduced + QStringList{emitted[0]})});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 5) << r.out.toStdString();
    const QString id = out[0];
    EXPECT_EQ(id.size(), 36);
    // The table as check-codes prints it: sorted by code (the table's own descending order),
    // column 3 checked again, column 4 each code's result.
    EXPECT_EQ(out[1], "kind\tCZ");
    EXPECT_EQ(out[2].split('\t').mid(3), (QStringList{"Статус", "Статус обработки"})) << out[2].toStdString();
    for (int i = 3; i < 5; ++i) {
        const QStringList cells = out[i].split('\t');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_TRUE(emitted.contains(cells[1]));
        EXPECT_EQ(cells[3], "НАНЕСЕН");
        EXPECT_EQ(cells[4], "Обработка кода завершена успешно");
    }
    EXPECT_GT(out[3].split('\t')[1], out[4].split('\t')[1]);

    // One body: 10-digit INN sends kpp alone; codes with their tails.
    const QJsonArray posted = requests("/suz/api/v3/utilisation");
    ASSERT_EQ(posted.size(), 1);
    const QJsonObject b = body(posted[0]);
    EXPECT_EQ(b["productGroup"].toString(), "tobacco");
    EXPECT_EQ(b["attributes"].toObject(), (QJsonObject{{"kpp", "770101001"}}));
    ASSERT_EQ(b["sntins"].toArray().size(), 2);
    EXPECT_EQ(b["sntins"].toArray()[0].toString().mid(25), kGs + QStringLiteral("93Ab1c"));
    // Exactly one status request after sending, one per tick, none after the final word.
    EXPECT_EQ(requests("/suz/api/v3/report/info").size(), 2);
    // Remembered, and the texts of the window on standard error.
    const QStringList reg = registerLines();
    ASSERT_GE(reg.size(), 2);
    EXPECT_EQ(reg[0], "[active report]");
    EXPECT_TRUE(reg[1].startsWith(id + "=")) << reg[1].toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("Удалить коды в недопустимом статусе?"));
    EXPECT_TRUE(err.contains("Cтатус отчета о нанесении " + id + ": Отчет обработан"));
    EXPECT_TRUE(err.contains("Квитанция отчета о нанесении успешно получена"));
}

TEST_F(ReportVerbs, NothingIsSentWhenTheCodesNeedNoReportOrTheStationRefuses)
{
    // Every code applied already.
    const auto applied = run({"report", "--send", codeFile(codes(2, "APPLIED"))});
    EXPECT_EQ(applied.exitCode, 1);
    EXPECT_TRUE(
        QString::fromUtf8(applied.err).contains("Все коды уже нанесены. Создавать отчет не требуется"));
    // A malformed code (a 29-character code left whole).
    const QString bad = dir.filePath("bad.txt");
    testutil::writeAll(bad, "0104600000000017215abcdefghijk\r\n");
    const auto malformed = run({"report", "--send", bad});
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(malformed.err).contains("Не все коды в таблице (1) корректны"))
        << malformed.err.toStdString();
    // The station refuses: its words, no register entry, no status request.
    stand().control("POST", "/control/suz/error",
                    R"({"path":"/suz/api/v3/utilisation","kind":"globalErrors","text":"Неверный КПП"})");
    const auto refused = run({"report", "--send", codeFile(codes(1, "EMITTED"))});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(refused.err)
                    .contains("Ошибка создания отчета о нанесении (400):\r\nНеверный КПП\r\n"))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("reports.ini")));
    EXPECT_TRUE(requests("/suz/api/v3/report/info").isEmpty());
    EXPECT_TRUE(requests("/suz/api/v3/utilisation").size() == 1);
}

TEST_F(ReportVerbs, DropoutReportAndAReportThatNeverFinishes)
{
    stand().control("POST", "/control/suz/reports", R"({"finish":false})");
    const auto r = run({"report", "--send", "--kind", "Отбраковка", "--reason", "3", "--address",
                        "г. Москва, ул. \"Тверская\", 1", "--wait", "1", codeFile(codes(1, "APPLIED"))});
    EXPECT_EQ(r.exitCode, 1);
    const QJsonArray posted = requests("/suz/api/v3/dropout");
    ASSERT_EQ(posted.size(), 1);
    const QJsonObject b = body(posted[0]);
    EXPECT_EQ(b["dropoutReason"].toString(), "PRODUCT_RECALL");
    const QJsonObject attributes = b["attributes"].toObject();
    EXPECT_EQ(attributes["address"].toString(), "г. Москва, ул. \"Тверская\", 1");
    EXPECT_EQ(attributes["participantId"].toString(), kInn);
    EXPECT_TRUE(posted[0].toObject()["body"].toString().contains("\"withChild\":false"));
    // The wait ran out: the message names the report, which stays remembered.
    const QStringList reg = registerLines();
    ASSERT_GE(reg.size(), 2);
    const QString id = reg[1].left(36);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains("Отчет " + id + " не обработан за отведенное время"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // By hand later: the status, then (the report finished meanwhile) the receipt.
    const auto status = run({"report", "--status", id});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    EXPECT_EQ(lines(status.out), QStringList{"Отчет отправлен"});
    const auto early = run({"report", "--receipt", id});
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(early.err).contains(
        "Не удалось получить отчет по идентификатору, попробуйте позже"))
        << early.err.toStdString();
    const auto shortId = run({"report", "--status", id.left(35)});
    EXPECT_EQ(shortId.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(shortId.err).contains("Номер отчета должен содержать 36 символов"));
}

TEST_F(ReportVerbs, ReceiptOnDemandReplacesTheTable)
{
    const QStringList emitted = codes(1, "EMITTED");
    const auto sent = run({"report", "--send", "--wait", "30", codeFile(emitted)});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    const QString id = lines(sent.out).value(0);
    const auto r = run({"report", "--receipt", id});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = lines(r.out);
    ASSERT_EQ(out.size(), 3);
    const QStringList header = out[1].split('\t');
    ASSERT_EQ(header.size(), 5);
    EXPECT_EQ(header[0], " № ");
    EXPECT_EQ(header[4], "Результат обработки");
    // A 25-character code of the receipt is split 21 + 4.
    EXPECT_EQ(out[2], "1\t" + emitted[0].left(21) + "\t" + emitted[0].mid(21) +
                          "\t  \tОбработка кода завершена успешно")
        << out[2].toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.err).startsWith("РЕЗУЛЬТАТ ОБРАБОТКИ ОТЧЕТА: \r\n(0) OK"));
}

TEST_F(ReportVerbs, PlacesAndFiasByAddress)
{
    const auto places = run({"report", "--places"});
    ASSERT_EQ(places.exitCode, 0) << places.err.toStdString();
    const QStringList out = lines(places.out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], "Код ФИАС\tАдрес производства\tКПП");
    EXPECT_TRUE(out[1].endsWith("\t770101001"));

    const auto none = run({"report", "--fias-by-address", "--address", "   "});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(none.err).contains("Необходимо ввести корректный адрес"));
}
