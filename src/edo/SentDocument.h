#pragma once
// An outgoing document of EDO Lite shown again in the UPD window: its content read back into the
// window's document, and the texts its status brings.
#include "edo/EdoDocument.h"
#include "edo/EdoLite.h"

class Dialogs;

namespace edo {

inline const QString kDraftStatus = QStringLiteral("Черновик");
inline const QString kRoamingStatus = QStringLiteral("Ошибка обработки (Ошибка роуминга)");

// The window's document from the parsed content: format 5.01, else 5.03; the EDO ids of
// СвУчДокОбор (a document without it names them in its ИдФайл); every line with its codes, the
// code count in the hidden column.
UpdDocument sentDocument(const ViewDocument& v, const QString& id, const QString& status);

// GET …/outgoing-documents/<id>/content, read back. False with the message shown when EDO Lite
// gave nothing.
bool fetchSent(const EdoLink& link, const QString& id, ViewDocument* out, Dialogs& dialogs);

// The two lines of the roaming error panel.
QString roamingError();
QString roamingHelp(const QString& supportAddress);

} // namespace edo
