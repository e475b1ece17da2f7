#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

class CodeTable;
class Dialogs;
class Keyboard;

namespace scan {

enum class Mode { Add = 0, Verify = 1, Delete = 2, Information = 3 };
Mode modeFromIndex(int index);

inline const QString kTitleWarning = QStringLiteral("Tarvenkol предупреждение!!!");
inline const QString kTitleInfo = QStringLiteral("Tarvenkol информация!!!");
inline const QString kMsgEan = QStringLiteral("Вы отсканировали EAN, вместо DataMatrix");
inline const QString kMsgShortSerial =
    QStringLiteral("Длина кода меньше минимальной (29). Попробуйте отсканировать снова");
inline const QString kMsgShortWindow =
    QStringLiteral("Длина кода меньше минимальной (21). Попробуйте отсканировать снова");
inline const QString kMsgDuplicate = QStringLiteral("Код уже присутствует в таблице, по этому не добавлен");
inline const QString kMsgNotFoundDelete = QStringLiteral("Отсканированный код не найден в таблице");
inline const QString kMsgNotFoundVerify =
    QStringLiteral("Считанный код не найден в таблице. Попробуйте отсканировать его снова");
inline const QString kMsgPhoneConnected = QStringLiteral("К программе подключен Android сканер");
inline const QString kFound = QStringLiteral("НАЙДЕН");
inline const QString kPhoneGreeting = QStringLiteral("_ACS_CFG_");
inline const QString kTask = QStringLiteral("TASK_KM_");

// What a text handed to a read handler came to. Reads are what the command line counts.
enum class Outcome {
    Ignored,  // an empty read
    Greeting, // the phone said hello
    Task,     // a batch began or ended
    Read,     // a read, taken or refused
};

// What the window does around a read; every hook may stay empty.
struct ScanHooks
{
    std::function<void(int row)> selectRow;
    // Information mode: the code to look up in GIS MT and, for marking codes, the EAN part.
    std::function<void(const QString& code, const QString& ean)> information;
    // After a read: commands enabled by the table, the print range end for marking codes.
    std::function<void(bool markingCode)> afterRead;
    std::function<void(int value, int maximum)> progress; // maximum 0 hides the bar
};

// The matching of scanner reads against the code table: the read handlers of the serial
// scanner, of the scanning window (keyboard scanner) and of the phone link. Runs on the thread
// that owns the table.
class ScanSession
{
public:
    ScanSession(CodeTable& table, Dialogs& dialogs);

    Mode mode = Mode::Add;
    ScanHooks hooks;
    // Phone messages are typed into the focused window of whatever program is active.
    bool keyboardEmulation = false;
    Keyboard* keyboard = nullptr;

    bool batch() const { return m_batch; }

    // ProcessComRead: one read of the serial scanner, control bytes and separators included.
    Outcome ProcessComRead(const QByteArray& bytes);
    // ProcessScan: one read of the keyboard scanner or of the phone.
    Outcome ProcessScan(QString text);
    // One message of the phone link.
    Outcome phoneMessage(QString text);

    // "Сохранить настройки" in verify mode: a fourth column, emptied and hidden.
    void prepareVerify();

private:
    // A warning balloon, 10 s unless `msec` says otherwise.
    void warn(const QString& text, bool sound, int msec = kBalloonMsec);
    static constexpr int kBalloonMsec = 10000;
    static constexpr int kEanBalloonMsec = 5000;
    int findRow(const QString& key, bool exact) const;
    void apply(const QString& read, const QString& key, bool sscc, bool checkDuplicate);

    CodeTable& m_table;
    Dialogs& m_dialogs;
    bool m_batch = false;
    int m_batchPosition = 0;
    int m_batchSize = 0;
};

} // namespace scan
