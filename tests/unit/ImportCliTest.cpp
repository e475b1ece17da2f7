// `tarvenkol import`: the table as text on stdout, the program's message on stderr.
#include "codes/CodeImport.h"
#include "core/Cp1251.h"
#include "core/IniFile.h"
#include "support/TestUtil.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fx(const char* name)
{
    return testutil::fixture(QStringLiteral("import/") + QLatin1String(name));
}

struct ImportCli : ::testing::Test
{
    QTemporaryDir dir;
    QString blankPdf(int pages)
    {
        const QString path = dir.filePath(QStringLiteral("blank%1.pdf").arg(pages));
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        for (int i = 1; i < pages; ++i)
            pdf.newPage();
        return path;
    }
    testutil::RunResult import(QStringList args)
    {
        return testutil::run(QStringList{"--data-dir", dir.path(), "import"} + args);
    }
};

} // namespace

TEST_F(ImportCli, PrintsKindHeadersAndRowsWithGs)
{
    const testutil::RunResult r = import({"--inn", "7707083893", fx("plain_bracketed.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("kind\tCZ\n") + QStringLiteral("№\tКИ (код идентификации)\tКлюч\n").toUtf8() +
                         "1\t0104600000000017215abcdef\t\x1d"
                         "93ab12\n"
                         "2\t0000770708389300000000001\t\n"
                         "3\t0460000000001752xYz9%\t1AbCd123\n"
                         "4\t04600000000017aBcDeFg\tHiJkLmNo\n"
                         "5\t0104600000000017215ghijkl\t\x1d"
                         "8005123456\x1d"
                         "93zz99\n"
                         "6\t0104600000000024215qwerty\t\n");
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(ImportCli, InnComesFromTheSettingsFile)
{
    testutil::writeAll(dir.filePath("Tarvenkol.ini"), cp1251::encode("[Ovner]\r\nINN=7707083893\r\n"));
    const testutil::RunResult r = import({fx("plain_bracketed.txt")});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("2\t0000770708389300000000001\t\n"));
}

TEST_F(ImportCli, AccountExportAndRequisites)
{
    const testutil::RunResult acc = import({fx("account_ncp.csv")});
    ASSERT_EQ(acc.exitCode, 0);
    const QList<QByteArray> lines = acc.out.split('\n');
    EXPECT_EQ(lines[0], "kind\tTACK");
    EXPECT_EQ(lines[1].split('\t').size(), 30);
    EXPECT_EQ(QString::fromUtf8(lines[1].split('\t')[16]), QStringLiteral("Статус"));

    const testutil::RunResult req =
        import({"--filter", "5", fx("excel.csv"), "--requisites", fx("requisites.csv")});
    ASSERT_EQ(req.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(req.out.split('\n')[1]),
              QStringLiteral("№\tКИ (код идентификации)\t\tВес\tЦвет\tПартия"));
}

TEST_F(ImportCli, ErrorsGoToStderrWithStatusOne)
{
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{fx("account_empty.csv")}, "В выбранной Вами выгрузке отсутствуют коды маркировки"},
        {{fx("missing.csv")}, "Не удалось открыть файл с кодами маркировки"},
        {{"--xlsx", fx("tsd.txt")}, "Ошибка! Не удалось открыть таблицу excel"},
        {{"--pdf", fx("tsd.txt")}, "Ошибка! Не удалось открыть файл pdf"},
        {{"--tsd", fx("missing.txt")}, "Не удалось открыть файл выгрузки из ТСД"},
        {{fx("excel.csv"), "--requisites", fx("missing.csv")}, "Ошибка доступа к файлу"},
        {{"--pdf", blankPdf(12)}, codes::pdfTooManyPagesMessage(12, 10)},
    };
    IniFile(dir.filePath("Tarvenkol.ini")).writeInteger("Application", "MaxPdfPages", 10);
    for (const auto& c : cases) {
        const testutil::RunResult r = import(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(r.err), c.message + "\n");
    }
}
