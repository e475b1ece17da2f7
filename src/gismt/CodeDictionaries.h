#pragma once
#include <QString>

// The words the program shows for API values of code information: statuses, emission types,
// package kinds, product groups, permit documents, withdrawal reasons, and the GS1 RUS
// identifier kinds and pack levels. Unknown values come back as received unless noted.
namespace gismt {

QString StatusKM(const QString& status);
QString StatusExText(const QString& statusEx);
QString EmissionType(const QString& type); // "Производство РФ (LOCAL)"
QString TipUpak(const QString& packageType); // "Единица товара (пачка) (UNIT)"; unknown: "Не определен (X)"
QString TovarGruppa(const QString& group); // unknown: "Не определена"
QString CertDocTypeText(const QString& type);
QString LK_Prichina(const QString& reason);
QString CodeTypeText(const QString& type);   // unknown: "Не известный код"
QString PackLevelText(const QString& level); // unknown: "Не известен (X)"

// ISO date texts ("2024-05-06T07:08:09Z") cut by position, without time-zone conversion.
QString isoDate(const QString& iso);           // "06.05.2024"; empty under 10 characters
QString isoDateTimeWide(const QString& iso);   // "06.05.2024  07:08"
QString isoDateTimeNarrow(const QString& iso); // "06.05.2024 07:08"

} // namespace gismt
