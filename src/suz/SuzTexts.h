#pragma once
#include "net/JsonText.h"
#include <QString>

// Words the order station's values are shown with, and the texts of its error answers.
namespace suz {

// Buffer status words of the order list ("Неопределенно" for an unknown one).
QString bufferStatusWord(const QString& status);
// Report status of the application and dropout reports.
QString ReportStatus(const QString& status);
// The explanation of a receipt code (empty where none is known).
QString KvitStatus(int code, const QString& description);
// The dropout reason of the list index 0..12; empty outside it.
QString DropoutReason(int index);

// `fieldError` of the first element of `fieldErrors`, or the `fieldErrors` text.
QString fieldErrorsText(const QString& answer);
// `globalErrors` as text: its elements joined by "; ", an object counting as its `error`.
QString globalErrorsText(const QString& answer);
// The first element of `globalErrors` (an object counting as its `error`).
QString firstGlobalError(const QString& answer);

// A JSON string literal with every character escaped as JSON wants it.
inline QString jsonString(const QString& text)
{
    return net::jsonString(text);
}

} // namespace suz
