#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QString>

// What GIS MT finds wrong in the body of a withdrawal (LK_RECEIPT and its cancellations), a
// write-off (WRITE_OFF) or a correction (CIS_INFORMATION_CHANGE), as error texts; empty when
// the document is sound or of another type.
QJsonArray circulationErrors(const QString& type, const QByteArray& body, const QString& inn);
