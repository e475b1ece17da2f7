#pragma once
// Introduction into circulation: the six kinds with their checks, the XML upload file of each
// kind, the JSON document of the kinds that are sent directly, the remembered settings.
#include "core/IniSection.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace circulation {

enum class IntroKind { Production = 0, Contract = 1, Individuals = 2, Crossborder = 3, Fts = 4, Remains = 5 };
extern const QStringList kIntroKinds;      // captions of cbVvodVid
extern const QStringList kPermitKinds;     // captions of cbSertSootv on this tab
extern const QStringList kExportCountries; // captions of cbTrans

// Permit document caption to its document value; empty for any other caption.
QString permitValue(const QString& caption);
// OKSM code of the exporting country by list position: 112, 417, 398, 051.
QString countryCode(int index);
// The document type a kind is sent as; empty for the kinds that are not sent.
QString introductionType(IntroKind kind);

struct IntroFields
{
    IntroKind kind = IntroKind::Production;
    QString participantInn;
    QDate date; // production, receipt or import date
    QString tnved;
    int permitKind = 0;
    QString permitNumber;
    QDate permitDate;
    QString productName;
    int country = 0;
    QString exporterInn;
    QString exporterName;
    QString primaryDoc;
    QDate primaryDocDate;
    QString declaration;
    QDate declarationDate;
    QTime now; // the time of the receipt stamp of kind 2
};

// The participant INN for both commands: empty when it is fine.
QString introductionInnProblem(const QString& inn);
bool introductionInnTooShort(const QString& inn); // the first of the two messages
// The declaration number: empty when fine; *clear says the field is emptied.
QString declarationProblem(const QString& number, bool* clear = nullptr);
inline const QString kMsgTnvedLength = QStringLiteral("Код ТН ВЭД должен быть десятизначным");
// Whether the TN VED directory (catalogue::tnvedTree) knows the code: inside any heading or leaf text.
bool tnvedKnown(const QString& code);
QString tnvedUnknownQuestion(const QString& code);

// The upload file: UTF-8 without byte-order mark, CR LF after every line, codes in CDATA.
QByteArray introductionFile(const IntroFields& f, const QStringList& codes);
// The JSON document of a sent kind (empty for the others).
QByteArray introductionBody(const IntroFields& f, const QStringList& codes);

// The file name chosen in the save dialog with ".xml" when it does not end so.
QString withXmlSuffix(const QString& chosen);

inline const QString kIntroSaveTitle = QStringLiteral("Сохранение файла для ввода остатков в оборот");
inline const QString kIntroSaveFilter = QStringLiteral("Файл ввода в оборот остатков (*.xml)|*.xml");
inline const QString kIntroSendQuestion =
    QStringLiteral("Вы уверены, что хотите отправить документ в ГИС МТ?");
inline const QString kIntroFileWritten = QStringLiteral("Ввод в оборот успешно записан в файл  ");

// Section Entering: the kind, the TN VED and the permit document of the tab.
class IntroductionSettings : public IniSection
{
public:
    explicit IntroductionSettings(IniFile ini) : IniSection(std::move(ini), QStringLiteral("Entering")) {}
    int kind() const { return integer(QStringLiteral("VidVvod"), 0); }
    QString tnved() const { return text(QStringLiteral("TNVED")); }
    QString permitNumber() const { return text(QStringLiteral("Sert_N")); }
    QDate permitDate() const;
    int permitKind() const { return integer(QStringLiteral("Sert_T"), 0); }
    // After a file is written or a body signed.
    bool store(const IntroFields& f);
};

} // namespace circulation
