#pragma once
// The two commands of the introduction tab on the code table, shared by the tab and the
// introduce verb: "Создать файл для ввода в оборот" and "Отправить в ГИС МТ".
#include "circulation/Introduction.h"

#include <functional>

class AppPaths;
class CodeTable;
class Dialogs;
namespace gismt {
class GisSession;
}

namespace circulation {

class IntroductionDesk
{
public:
    IntroductionDesk(CodeTable& table, Dialogs& dialogs, const AppPaths& paths);

    // The window's part: the INN field (tinted for an invalid INN) and the field to correct.
    enum class Field { Inn, Tnved, Declaration };
    std::function<void(Field field, bool tint)> focus;
    std::function<void()> declarationCleared;
    std::function<void()> tableChanged;

    // The user name stored with the INN under Ovner.
    QString userName;

    // Writes the upload file; the path written, empty when refused or cancelled.
    QString saveFile(const IntroFields& fields);
    struct Sent
    {
        bool asked = false; // the confirmation was answered OK
        bool signedOk = false;
        QString documentId; // set on 201
    };
    // Signs and posts the document of kinds 0, 2, 4 and 5.
    Sent send(gismt::GisSession& session, IntroFields fields);

private:
    bool participantOk(const QString& inn);
    bool declarationOk(const QString& number);
    void remember(const IntroFields& fields);
    QStringList tableCodes() const;
    void dropRepeats();

    CodeTable& m_table;
    Dialogs& m_dialogs;
    const AppPaths& m_paths;
};

} // namespace circulation
