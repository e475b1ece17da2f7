#include "support/TestUtil.h"

#include <gtest/gtest.h>

TEST(Cli, VersionAndSplitCode)
{
    const auto v = testutil::run({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.startsWith("Tarvenkol ")) << v.out.toStdString();

    QTemporaryDir dir;
    const QByteArray gs("\x1D");
    const auto r = testutil::run({"split-code", "--data-dir", dir.path(), "--inn", "7707083893",
                                  "(01)04601234567893(21)5Ab!xyz\\u001d93dGx4",
                                  "04601234567893ABCDEFG12345678", "AB7707083893CDEFGHIJKLMNO"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0104601234567893215Ab!xyz\t" + gs +
                         "93dGx4\n04601234567893ABCDEFG\t12345678\n"
                         "AB7707083893CDEFGHIJKLMNO\t\n");

    const auto s = testutil::run({"split-code", "--scanner", "0104601234567893215Ab!xyz800512345693dGx4"});
    EXPECT_EQ(s.out, "0104601234567893215Ab!xyz\t" + gs + "8005123456" + gs + "93dGx4\n");

    const auto bad = testutil::run({"split-code"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_FALSE(bad.err.isEmpty());
}

TEST(Cli, EveryVerbHasItsHelp)
{
    for (const char* verb : {"split-code", "import", "lookup-inn", "set-secret", "crpt", "certs", "sign",
                             "send-doc", "check-codes", "labels", "scan", "compare-tsd", "update-check"}) {
        const auto r = testutil::run({verb, "--help"});
        EXPECT_EQ(r.exitCode, 0) << verb;
        EXPECT_TRUE(r.out.startsWith("tarvenkol [--data-dir ПАПКА] " + QByteArray(verb)))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << verb;
    }
    const auto labels = testutil::run({"labels", "--help"});
    EXPECT_TRUE(labels.out.contains("\n  --printer ИМЯ ")) << labels.out.toStdString();
}

// Every verb refuses bad input the same way: a message on standard error, nothing on standard
// output, status 1.
TEST(Cli, BadInputIsRefusedOnStderrWithStatusOne)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.csv"), binary = dir.filePath("binary.dat");
    const QString codes = dir.filePath("codes.csv"), out = dir.filePath("out.pdf");
    const QByteArray codeBytes("04601234567893XyZ-123AB12cd34\r\n");
    ASSERT_TRUE(testutil::writeAll(empty, {}));
    ASSERT_TRUE(testutil::writeAll(binary, QByteArray("0104601234567893215abcdefg\0\x01\x02\r\n", 31)));
    ASSERT_TRUE(testutil::writeAll(codes, codeBytes));
    const QString noCodes = QStringLiteral("В файле нет кодов маркировки");
    const QString binaryText = QStringLiteral("не текстовый: в нем есть двоичные данные");

    const struct
    {
        QStringList args;
        QString message;
        QByteArray input = {};
    } cases[] = {
        {{"--data-dir"}, "Не указана папка данных"},
        {{"--data-dir", dir.filePath("none"), "import", codes},
         "Папка данных \"" + dir.filePath("none") + "\" не найдена"},
        {{"no-such-verb"}, "Неизвестная команда: no-such-verb"},
        {{"split-code"}, "Не указан ни один код маркировки"},
        {{"split-code", ""}, "Пустой код маркировки"},
        {{"split-code", "04601234567893XyZ-123AB12cd34", "--inn"}, "Неизвестный или неполный параметр --inn"},
        {{"split-code", "--inn=", "04601234567893XyZ-123AB12cd34"},
         "Неизвестный или неполный параметр --inn"},
        {{"split-code", "--kod", "04601234567893XyZ-123AB12cd34"}, "Неизвестный или неполный параметр --kod"},
        {{"import", empty}, noCodes},
        {{"import", "--tsd", empty}, noCodes},
        {{"import", binary}, binaryText},
        {{"import", "--filter", "9", codes}, "Номер фильтра должен быть от 1 до 5"},
        {{"import", "--xlsx", "--tsd", codes}, "Укажите один вид файла"},
        {{"check-codes"}, "Не указан файл для загрузки"},
        {{"check-codes", empty}, noCodes},
        {{"check-codes", binary}, binaryText},
        {{"labels", "--pdf", codes, codes}, "указан и как исходный, и как результат"},
        {{"labels", "--pdf", out, empty}, noCodes},
        {{"labels", "--pdf", out, binary}, binaryText},
        {{"labels", "--pdf", out, codes, empty}, "Укажите один файл с кодами маркировки"},
        {{"labels", "--layout", "6", "--pdf", out, codes}, "Номер макета должен быть от 0 до 5"},
        {{"crpt"}, "Укажите один файл выгрузки из ККТ"},
        {{"crpt", empty}, "не является файлом выгрузки из ККТ"},
        {{"lookup-inn"}, "Укажите один ИНН"},
        {{"lookup-inn", "77070838"}, "ИНН должен состоять из 10 или 12 цифр: 77070838"},
        {{"lookup-inn", "77070838AB"}, "ИНН должен состоять из 10 или 12 цифр"},
        {{"set-secret", "token"}, "Укажите имя секрета"},
        {{"set-secret", "dadata-api-key"}, "Пустое значение секрета не сохранено", "\n"},
        {{"certs", "extra"}, "Команда certs не принимает аргументов"},
        {{"sign"}, "Укажите файл"},
        {{"sign", empty}, "Файл " + empty + " пуст"},
        {{"sign", "--detached=yes", codes}, "Неизвестный или неполный параметр --detached=yes"},
        {{"send-doc", codes}, "Укажите тип документа и файл"},
        {{"send-doc", "--type", "LK_RECEIPT", empty}, "Файл " + empty + " пуст"},
        {{"send-doc", "--type", "LK_RECEIPT", dir.filePath("none.json")}, "Не удалось открыть файл"},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        if (!args.contains("--data-dir"))
            args = QStringList{"--data-dir", dir.path()} + args;
        const auto r = testutil::run(args, {}, 60000, c.input);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 1) << what;
        EXPECT_TRUE(r.out.isEmpty()) << what << ": " << r.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(c.message)) << what << ": " << r.err.toStdString();
    }
    // The refused run left its input as it was.
    EXPECT_EQ(testutil::readAll(codes), codeBytes);
}
