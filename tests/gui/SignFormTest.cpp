#include "core/IniFile.h"
#include "doubles/ScriptedDialogs.h"
#include "signature/Signatory.h"
#include "signature/ui/TSignForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Signatory, SplitsTheContactPerson)
{
    struct Case
    {
        QString text, surname, name, patronymic;
    };
    const QList<Case> cases = {
        {QStringLiteral("  Иванов   Иван  Иванович оглы "), QStringLiteral("Иванов"), QStringLiteral("Иван"),
         QStringLiteral("Иванович оглы")},
        {QStringLiteral("Иванов Иван"), QStringLiteral("Иванов"), QStringLiteral("Иван"), ""},
        {QStringLiteral("Иванов"), QStringLiteral("Иванов"), "", ""},
        {"  ", "", "", ""},
    };
    for (const Case& c : cases) {
        const Signatory s = splitPersonName(c.text);
        EXPECT_EQ(s.surname, c.surname);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.patronymic, c.patronymic);
    }
}

class SignFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ini = dir.filePath("Tarvenkol.ini");
        IniFile(ini).writeString("7707083893", "Post", QStringLiteral("Директор"));
        form = std::make_unique<TSignForm>(dialogs, ini);
    }
    template <typename T> T* child(const char* name)
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Shows the form modally and clicks the named button once it is up.
    int clickThrough(const char* button)
    {
        QTimer::singleShot(0, form.get(), [this, button] {
            child<QPushButton>(button)->click();
            if (form->isVisible())
                form->done(-1); // the click kept the form open
        });
        return form->exec();
    }

    QTemporaryDir dir;
    QString ini;
    ScriptedDialogs dialogs;
    std::unique_ptr<TSignForm> form;
};

TEST_F(SignFormTest, FillsFromSettingsAndSignsWithAPosition)
{
    form->prepare("7707083893", QStringLiteral(" Петров Пётр Петрович "), true);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Подписание документа ЭДО"));
    EXPECT_EQ(child<QLineEdit>("edFam")->text(), QStringLiteral("Петров"));
    EXPECT_EQ(child<QLineEdit>("edName")->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(child<QLineEdit>("edOtch")->text(), QStringLiteral("Петрович"));
    EXPECT_EQ(child<QLineEdit>("edPost")->text(), QStringLiteral("Директор"));
    EXPECT_TRUE(child<QPushButton>("bbSign")->isDefault());

    child<QLineEdit>("edPost")->setText("  ");
    EXPECT_EQ(clickThrough("bbSign"), -1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Необходимо указать должность подписанта"));
    EXPECT_EQ(clickThrough("BitBtn2"), -1);
    EXPECT_EQ(dialogs.messages.size(), 2);

    child<QLineEdit>("edPost")->setText(QStringLiteral("Генеральный директор"));
    EXPECT_EQ(clickThrough("bbSign"), TSignForm::Ok);
    EXPECT_EQ(IniFile(ini).readString("7707083893", "Post"), QStringLiteral("Генеральный директор"));
    EXPECT_EQ(form->signatory().post, QStringLiteral("Генеральный директор"));
    EXPECT_TRUE(form->ogrnIp().isEmpty());

    child<QLineEdit>("edPost")->setText(QStringLiteral("Бухгалтер"));
    EXPECT_EQ(clickThrough("BitBtn2"), TSignForm::Ignore);
    EXPECT_EQ(IniFile(ini).readString("7707083893", "Post"), QStringLiteral("Бухгалтер"));
    EXPECT_EQ(clickThrough("BitBtn3"), TSignForm::No);
}

TEST_F(SignFormTest, SoleProprietorSignsWithFifteenDigitOgrnIp)
{
    form->prepare("500100732259", QStringLiteral("Сидоров Сидор"), true, TSignForm::kOgrnCaption);
    EXPECT_EQ(child<QLabel>("lbPost_OGRN")->text(), QStringLiteral("ОГРН ИП:"));
    auto* edPost = child<QLineEdit>("edPost");
    EXPECT_TRUE(edPost->text().isEmpty());
    EXPECT_EQ(clickThrough("bbSign"), -1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Необходимо указать ОГРН ИП подписанта"));
    for (const char* bad : {"30450011600015", "3045001160001577", "30450011600015x"}) {
        edPost->setText(bad);
        EXPECT_EQ(clickThrough("bbSign"), -1);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("ОГРН ИП должен состоять из 15 цифр"));
    }
    edPost->setText(" 304500116000157 ");
    EXPECT_EQ(clickThrough("bbSign"), TSignForm::Ok);
    EXPECT_EQ(form->ogrnIp(), "304500116000157");
    EXPECT_EQ(IniFile(ini).readString("500100732259", "ogrn"), "304500116000157");
    EXPECT_FALSE(IniFile(ini).hasKey("500100732259", "Post"));
    EXPECT_EQ(form->signatory().name, QStringLiteral("Сидор"));
}

TEST_F(SignFormTest, HiddenPositionAndNoInnStoreNothing)
{
    form->prepare("", QStringLiteral("Иванов Иван Иванович"), false);
    EXPECT_TRUE(child<QWidget>("pPost")->isHidden());
    EXPECT_EQ(clickThrough("bbSign"), TSignForm::Ok);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(IniFile(ini).sections(), QStringList({"7707083893"}));
}
