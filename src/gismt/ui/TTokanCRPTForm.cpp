#include "gismt/ui/TTokanCRPTForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TTokanCRPTForm::TTokanCRPTForm(const QString& uuid, const QString& data, const QString& signPage,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TTokanCRPTForm"));
    setWindowTitle(QStringLiteral("Получение временного токена для \"Честный знак\""));
    auto* lay = new QVBoxLayout(this);
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto red = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color: red;"));
        return l;
    };

    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("1. Скопируйте текст из поля:"), this));
    edStr = named(new QLineEdit(data, this), "edStr");
    edStr->setReadOnly(true);
    edUIID = named(new QLineEdit(uuid, this), "edUIID");
    edUIID->hide();
    row1->addWidget(edStr, 1);
    auto* copy = named(new QPushButton(QStringLiteral("Скопировать"), this), "btnCopy");
    row1->addWidget(copy);
    lay->addLayout(row1);
    lay->addWidget(
        new QLabel(QStringLiteral("Отправьте его владельцу компьютера с установленной ЭЦП. "), this));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(edStr->text()); });

    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("2. Перейдите на сайт Криптопро: "), this));
    auto* link = named(
        new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(signPage.toHtmlEscaped()), this), "lbLink");
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setOpenExternalLinks(false);
    row2->addWidget(link, 1);
    auto* go = named(new QPushButton(QStringLiteral("Перейти"), this), "btnGo");
    row2->addWidget(go);
    lay->addLayout(row2);
    auto open = [signPage] { QDesktopServices::openUrl(QUrl(signPage)); };
    connect(go, &QPushButton::clicked, this, open);
    connect(link, &QLabel::linkActivated, this, open);
    lay->addWidget(red(QStringLiteral("Действия выполняются на  компьютере с установленной ЭЦП!!!")));
    for (const char* t : {"  2.1. На сайте выберите Ваш сертификат в окне \"СЕРТИФИКАТ\"",
                          "  2.2. Вставьте скопированный текст в окно \"Данные для подписи\" ",
                          "  2.3. Нажмите кнопку \"Подписать\".",
                          "  2.4. Скопируйте текст из окна \"Подпись сформирована успешно\"",
                          "  2.5. Отправьте его в ответ на письмо со строкой для подписания"})
        lay->addWidget(new QLabel(QString::fromUtf8(t), this));

    auto* row3 = new QHBoxLayout;
    row3->addWidget(new QLabel(QStringLiteral("3. Вставьте полученный текст в окно ниже: "), this));
    auto* paste = named(new QPushButton(QStringLiteral("Вставить"), this), "btnPaste");
    row3->addWidget(paste);
    lay->addLayout(row3);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    lay->addWidget(Memo1, 1);
    connect(paste, &QPushButton::clicked, this, [this] {
        const QString text = QApplication::clipboard()->text();
        if (!text.isEmpty())
            Memo1->setPlainText(text);
    });

    auto* row4 = new QHBoxLayout;
    row4->addWidget(new QLabel(QStringLiteral("4. Нажмите кнопку  \"Сохранить\" "), this));
    auto* save = named(new QPushButton(QStringLiteral("Сохранить"), this), "btnSave");
    row4->addWidget(save);
    lay->addLayout(row4);
    connect(save, &QPushButton::clicked, this, [this] {
        m_signature = Memo1->toPlainText().remove(QStringLiteral("\r\n"));
        // A paste from a browser on this platform brings bare line feeds.
        m_signature.remove(QLatin1Char('\n'));
        accept();
    });

    lay->addWidget(red(QStringLiteral("Внимание!!! Срок действия ключа равен 10 часам. ")));
    lay->addWidget(red(QStringLiteral("По истечении времени токен необходимо перевыпустить.")));
    resize(640, 480);
}
