#pragma once
#include "net/Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace gismt {
class GisSession;
}

// The correction of code attributes (CIS_INFORMATION_CHANGE): production date, emission type
// and permit documents, and the lookup of a permit document in the GIS MT register.
namespace circulation {

// "Сертификат соответствия", "Декларация о соответствии", "Свидетельство о гос. регистрации".
QStringList permitKinds();
constexpr int kDefaultPermitKind = 1;
int permitDocType(int kind);          // 1, 2, any other kind 4
QString permitRegisterType(int kind); // CONFORMITY_CERTIFICATE, ...
QStringList emissionCaptions();       // "Произведен в РФ" (1), "Ввезен в РФ" (2)

// The date column of a permit typed but not added: a state registration certificate has none.
inline const QString kNoPermitDate = QStringLiteral("----------");

struct Permit
{
    int kind = kDefaultPermitKind;
    QString number; // trimmed
    QString date;   // as shown: dd.mm.yyyy or kNoPermitDate
};

// The refusal of "+" for number, or empty when it may be added.
QString addPermitProblem(const QList<Permit>& table, const QString& number);

struct CorrectionFields
{
    QString inn;
    bool productionDateOn = false;
    QString productionDate; // dd.mm.yyyy
    bool emissionOn = false;
    int emission = 1; // 1 or 2
    QList<Permit> permits;
    bool replace = false; // "Заменить на новые"
};

constexpr int kMaxCorrectionCodes = 35000;
QString correctionProblem(const CorrectionFields& f, int codeCount);
QByteArray correctionBody(const CorrectionFields& f, const QStringList& codes);

// "Отправить в ГИС МТ": the typed permit (kind, number, date) joins the table once the checks
// pass, then the confirmation and the hand-over. permits of f is updated with what the table
// holds afterwards.
struct CorrectionSent
{
    QString refusal;
    bool cancelled = false;
    bool created = false;
    QString id;
    QString docStatus;
};
CorrectionSent sendCorrection(gismt::GisSession& session, CorrectionFields& f, const QStringList& codes,
                              const Permit& typed);

// The permit register: the request body and the call.
QByteArray permitLookupBody(int kind, const QString& number, const QString& shownDate);
net::ApiResult requestPermit(gismt::GisSession& session, int kind, const QString& number,
                             const QString& shownDate);

// One line of the permit viewer.
struct PermitLine
{
    QString text;
    enum class Colour { Normal, Green, Red } colour = Colour::Normal;
    bool bold = false;
    int pointSize = 0; // 0: the usual size
    bool centred = false;
};
QList<PermitLine> permitLines(const QString& answer);

} // namespace circulation
