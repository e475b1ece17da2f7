/*
 * A modal dialog that collects the signatory's surname, name, patronymic and position or OGRN IP
 * before an EDO document is signed. prepare must run before the dialog shows: it sets the post
 * caption and visibility, loads the saved value for the participant INN and splits the contact
 * person into the name fields. The sign and draft buttons check the post field and save it under
 * the INN, then close with Ok or Ignore. The caller then reads signatory() or ogrnIp().
 */
#include "signature/ui/TSignForm.h"

#include "core/IniFile.h"
#include "core/SessionSettings.h"
#include "platform/Dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* field(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
} // namespace

TSignForm::TSignForm(Dialogs& dialogs, QString iniPath, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("TSignForm"));
    setWindowTitle(QStringLiteral("Подписание документа ЭДО"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Сведения о подписанте"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(group);
    edFam = field("edFam", group);
    edName = field("edName", group);
    edOtch = field("edOtch", group);
    form->addRow(QStringLiteral("Фамилия:"), edFam);
    form->addRow(QStringLiteral("Имя:"), edName);
    form->addRow(QStringLiteral("Отчество:"), edOtch);

    pPost = new QWidget(group);
    pPost->setObjectName(QStringLiteral("pPost"));
    auto* postRow = new QHBoxLayout(pPost);
    postRow->setContentsMargins(0, 0, 0, 0);
    lbPost_OGRN = new QLabel(kPostCaption, pPost);
    lbPost_OGRN->setObjectName(QStringLiteral("lbPost_OGRN"));
    edPost = field("edPost", pPost);
    postRow->addWidget(lbPost_OGRN);
    postRow->addWidget(edPost, 1);
    form->addRow(pPost);

    bbSign = new QPushButton(QStringLiteral("Подписать и отправить"), this);
    bbSign->setObjectName(QStringLiteral("bbSign"));
    bbSign->setToolTip(QStringLiteral("Отправить подписанный документ в ЭДО"));
    bbSign->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Сохранить черновик"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Сохранить черновик в ЭДО без подписания"));
    BitBtn3 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    connect(bbSign, &QPushButton::clicked, this, &TSignForm::bbSignClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TSignForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSignForm::BitBtn3Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbSign);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TSignForm::prepare(const QString& participantInn, const QString& contactPerson, bool showPost,
                        const QString& postCaption)
{
    // The trimmed INN is kept for storePost; an empty INN means the post is neither loaded nor
    // saved.
    m_inn = participantInn.trimmed();
    lbPost_OGRN->setText(postCaption);
    // isHidden later reads this explicit flag, which does not depend on whether the dialog is on
    // screen.
    pPost->setVisible(showPost);
    // Cleared first so that a previous document's value does not stay when the INN is empty.
    edPost->clear();
    if (!m_inn.isEmpty())
        edPost->setText(ParticipantSettings(IniFile(m_iniPath), m_inn).post());
    const Signatory s = splitPersonName(contactPerson);
    edFam->setText(s.surname);
    edName->setText(s.name);
    edOtch->setText(s.patronymic);
    bbSign->setFocus();
}

Signatory TSignForm::signatory() const
{
    return {edFam->text().trimmed(), edName->text().trimmed(), edOtch->text().trimmed(),
            edPost->text().trimmed()};
}

QString TSignForm::ogrnIp() const
{
    const QString v = edPost->text().trimmed();
    // The caption decides what the field means. Fifteen characters return the text, while fourteen
    // give empty. Digits are checked only in bbSignClick.
    return lbPost_OGRN->text() == kOgrnCaption && v.size() == 15 ? v : QString();
}

bool TSignForm::postMissing()
{
    // A hidden panel needs no post, so only a visible, blank field stops the dialog. The message
    // names the OGRN IP or the position, following the caption.
    if (pPost->isHidden() || !edPost->text().trimmed().isEmpty())
        return false;
    m_dialogs.warning(lbPost_OGRN->text() == kOgrnCaption
                          ? QStringLiteral("Необходимо указать ОГРН ИП подписанта")
                          : QStringLiteral("Необходимо указать должность подписанта"));
    edPost->setFocus();
    return true;
}

void TSignForm::storePost()
{
    if (m_inn.isEmpty())
        return;
    const QString v = edPost->text().trimmed();
    if (lbPost_OGRN->text() == kOgrnCaption) {
        // An OGRN that is not 15 characters long is not stored, so the settings keep the previous
        // one.
        if (v.size() == 15)
            ParticipantSettings(IniFile(m_iniPath), m_inn).setOgrn(v);
    } else {
        ParticipantSettings(IniFile(m_iniPath), m_inn).setPost(v);
    }
}

void TSignForm::bbSignClick()
{
    if (postMissing())
        return;
    if (!pPost->isHidden() && lbPost_OGRN->text() == kOgrnCaption) {
        const QString v = edPost->text().trimmed();
        // Each character must be an ASCII digit, because QChar::isDigit alone also accepts other
        // Unicode digits. For example, fifteen ASCII digits pass, while fourteen digits, or a
        // letter anywhere, fail.
        bool digits = v.size() == 15;
        for (const QChar c : v)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits) {
            m_dialogs.warning(QStringLiteral("ОГРН ИП должен состоять из 15 цифр"));
            edPost->setFocus();
            return;
        }
    }
    // The post is saved only after the checks pass, so a rejected OGRN never reaches the settings.
    storePost();
    done(Ok);
}

void TSignForm::BitBtn2Click()
{
    // A draft checks only that a visible post is filled, without the 15-digit rule.
    if (postMissing())
        return;
    storePost();
    done(Ignore);
}

void TSignForm::BitBtn3Click()
{
    done(No);
}
