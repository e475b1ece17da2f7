// The scanner links over real devices and sockets: a serial scanner on a pseudo-terminal, the
// phone as a TCP client, and keyboard emulation into another program under Xvfb.
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A 25-character unit code; kBlockRead appends two more groups to it, and kPack is a 29-character
// code that the table prints split 21 + 8.
const QByteArray kUnit = "010460123456789321AbCdEfG";
const QByteArray kBlockRead = kUnit + "8005123456" + "93dGx4";
const QByteArray kPack = "04601234567893ABCDEFG12345678";
// The two header lines the verb writes to standard output before any row; a run that records
// nothing prints only these.
const QByteArray kHeader =
    QByteArray("kind\tCZ\n") + QStringLiteral("№\tКИ (код идентификации)\tКлюч\n").toUtf8();

// The master side of a pseudo-terminal; the verb opens the slave as its serial port.
struct PseudoTerminal
{
    int master = -1;
    QString slave;
    PseudoTerminal()
    {
        // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // Only this process holds the master: closing it is the device going away.
        if (master >= 0)
            fcntl(master, F_SETFD, FD_CLOEXEC);
        // grantpt and unlockpt must succeed before the slave can be opened; if any step fails
        // slave stays empty, which each test checks before starting the verb.
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~PseudoTerminal() { closeMaster(); }
    // Setting master to -1 makes a second call, and the destructor after an explicit close, do
    // nothing.
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void write(const QByteArray& bytes)
    {
        // A short write fails the test instead of leaving part of a read unsent.
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    // True once a process holds the slave open in raw mode: what the scanner port does.
    bool openedRawBy(qint64 pid) const
    {
        bool held = false;
        // The process counts as holding the port when one of its descriptors in /proc links to the
        // slave path.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& f : fds.entryInfoList(QDir::System | QDir::Files))
            held = held || f.symLinkTarget() == slave;
        termios t{};
        // The settings read through the master are those of the pair, so this sees what the verb
        // set on the slave: non-canonical input and 9600 baud in. Checking both means the port is
        // configured, not just opened.
        return held && tcgetattr(master, &t) == 0 && !(t.c_lflag & ICANON) && cfgetispeed(&t) == B9600;
    }
};

// Polls every 20 ms until done is true or ms runs out; the check after the loop counts a condition
// met during the last sleep. With the default 10000 ms that is up to 500 polls.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (done())
            return true;
        QThread::msleep(20);
    }
    return done();
}

int freePort()
{
    // Listening on port 0 lets the system choose a free port; the server closes when s goes out of
    // scope, leaving the number for the verb.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct Verb
{
    // Each run gets its own data directory, passed as --data-dir, so settings do not carry between
    // runs.
    QTemporaryDir dir;
    QProcess p;
    QByteArray err;
    // The environment is a parameter so the keyboard test can give the verb its own DISPLAY.
    void start(const QStringList& args,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVENKOL_EXE), QStringList{"--data-dir", dir.path()} + args);
        ASSERT_TRUE(p.waitForStarted());
    }
    // Waits for a line on standard error that contains text.
    bool waitErr(const QByteArray& text)
    {
        // Standard error is appended to err on each poll because reading consumes it, and the text
        // may arrive across several reads.
        return waitFor([&] {
            p.waitForReadyRead(10);
            err += p.readAllStandardError();
            return err.contains(text);
        });
    }
    // True only when the process exits within ms and did not crash; the caller checks the exit
    // code. Remaining standard error is collected either way.
    bool finish(int ms = 20000)
    {
        const bool done = p.waitForFinished(ms);
        err += p.readAllStandardError();
        return done && p.exitStatus() == QProcess::NormalExit;
    }
};

// Sends one message and lets it arrive on its own, as the phone does.
void send(QTcpSocket& s, const QByteArray& message)
{
    // flush and waitForBytesWritten push the bytes onto the socket before the pause.
    s.write(message);
    s.flush();
    s.waitForBytesWritten(2000);
    QThread::msleep(300);
}

} // namespace

TEST(SerialScanner, JoinsAReadSplitByTheDriverAndEndsWithTheDevice)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slave.isEmpty());
    Verb verb;
    verb.start({"scan", "--serial", pty.slave, "--mode", "add"});
    // Nothing may be written until the verb holds the port in raw mode.
    ASSERT_TRUE(waitFor([&] { return pty.openedRawBy(verb.p.processId()); })) << "the port was not opened";
    QThread::msleep(300); // the purge of the buffers comes right after the settings

    // One read wrapped in extra bytes in front (0x02, 0xE8) and behind (0x03, CRLF), with 0x1D
    // before each added group; the expected row keeps only the code and its 0x1D groups.
    const QByteArray noisy = "\x02\xE8" + kBlockRead.left(25) + "\x1D" + kBlockRead.mid(25, 10) + "\x1D" +
                             kBlockRead.mid(35) + "\x03\r\n";
    // Writing 20 bytes, pausing 10 ms, then the rest makes the read arrive in two pieces that the
    // verb must join into one code.
    pty.write(noisy.left(20));
    QThread::msleep(10);
    pty.write(noisy.mid(20));
    QThread::msleep(600);
    // A 13-digit read gives the message on standard error and no row, so the next code becomes row
    // 2.
    pty.write("4601234567893\r\n");
    QThread::msleep(600);
    pty.write(kPack + "\r\n");
    QThread::msleep(600);
    // Closing the master is the device going away, which ends the verb with exit code 0.
    pty.closeMaster();

    ASSERT_TRUE(verb.finish());
    EXPECT_EQ(verb.p.exitCode(), 0);
    EXPECT_EQ(verb.p.readAllStandardOutput(), kHeader + "1\t" + kUnit +
                                                  "\t\x1d"
                                                  "8005123456\x1d"
                                                  "93dGx4\n" +
                                                  "2\t" + kPack.left(21) + "\t" + kPack.mid(21) + "\n");
    EXPECT_EQ(QString::fromUtf8(verb.err), QStringLiteral("Вы отсканировали EAN, вместо DataMatrix\n"));
}

TEST(PhoneLink, BatchOfCodesFromThePhoneEndsTheRun)
{
    Verb verb;
    const int port = freePort();
    verb.start({"scan", "--listen", QStringLiteral("127.0.0.1:%1").arg(port)});
    // The verb announces its listening address on standard error as "_ACS_CFG_ " followed by the
    // port and ending with the host.
    ASSERT_TRUE(verb.waitErr("_ACS_CFG_ ")) << verb.err.toStdString();
    EXPECT_TRUE(verb.err.startsWith(QStringLiteral("_ACS_CFG_ %1,").arg(port).toUtf8() + "") &&
                verb.err.contains(",127.0.0.1\n"))
        << verb.err.toStdString();

    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(phone.waitForConnected(5000));
    send(phone, "_ACS_CFG_ hello");
    // A second connection while the phone is there is closed unread.
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(intruder.waitForConnected(5000));
    intruder.write(kPack + "\r\n");
    intruder.flush();
    EXPECT_TRUE(intruder.state() == QAbstractSocket::UnconnectedState || intruder.waitForDisconnected(5000));

    // Between TASK_KM_3 and TASK_KM_END the phone sends kPack twice, the unit read with a prefix,
    // and a 13-digit read; the table gets three rows, the repeated kPack kept as rows 1 and 3 and
    // the prefix bytes dropped from row 2. TASK_KM_END ends the run.
    send(phone, "TASK_KM_3");
    send(phone, kPack + "\r\n");
    send(phone, "\xE8\x1D" + kBlockRead + "\r\n");
    send(phone, kPack + "\r\n");
    send(phone, "4601234567893\r\n");
    send(phone, "TASK_KM_END");

    ASSERT_TRUE(verb.finish());
    EXPECT_EQ(verb.p.exitCode(), 0);
    EXPECT_EQ(verb.p.readAllStandardOutput(), kHeader + "1\t" + kPack.left(21) + "\t" + kPack.mid(21) + "\n" +
                                                  "2\t" + kUnit +
                                                  "\t\x1d"
                                                  "8005123456\x1d"
                                                  "93dGx4\n" +
                                                  "3\t" + kPack.left(21) + "\t" + kPack.mid(21) + "\n");
    const QList<QByteArray> lines = verb.err.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(QString::fromUtf8(lines[1]), QStringLiteral("К программе подключен Android сканер"));
    // Three parts: the address line, the connected line and the empty piece after the last
    // newline; the 13-digit read adds no line here.
    EXPECT_EQ(lines.size(), 3) << verb.err.toStdString(); // nothing else, nothing from the intruder
}

TEST(PhoneLink, AnOversizedMessageIsDroppedWithItsConnection)
{
    Verb verb;
    const int port = freePort();
    // --count 1 ends the run after one code.
    verb.start({"scan", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--count", "1"});
    ASSERT_TRUE(verb.waitErr("_ACS_CFG_ "));
    {
        QTcpSocket phone;
        phone.connectToHost(QHostAddress::LocalHost, quint16(port));
        ASSERT_TRUE(phone.waitForConnected(5000));
        // 5000 bytes in one message: the verb closes this connection.
        send(phone, QByteArray(5000, '1'));
        EXPECT_TRUE(phone.state() == QAbstractSocket::UnconnectedState || phone.waitForDisconnected(5000));
    }
    // The server is still there for the next phone.
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(phone.waitForConnected(5000));
    // kPack is sent without a line end and still counts as the one code.
    send(phone, kPack);
    ASSERT_TRUE(verb.finish());
    EXPECT_EQ(verb.p.readAllStandardOutput(), kHeader + "1\t" + kPack.left(21) + "\t" + kPack.mid(21) + "\n");
}

TEST(PhoneLink, KeyboardEmulationTypesIntoAnotherProgram)
{
    if (!testutil::haveProgram(QStringLiteral("Xvfb")))
        GTEST_SKIP() << "Xvfb is not installed";
    // A display of our own.
    int display = 0;
    // Candidates start at 70 plus an offset from the process id, so parallel runs tend to try
    // different displays; a number is taken only when neither its lock file nor its socket exists.
    for (int n = 70 + int(getpid() % 200); n < 400 && display == 0; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            display = n;
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral(":%1").arg(display), "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted());
    // The socket file appears once Xvfb accepts clients, which the field program needs before it
    // starts.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); }));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    QProcess field;
    QProcessEnvironment fieldEnv = env;
    // The field program runs on X through xcb under that display so it can receive the emulated
    // keys.
    fieldEnv.insert("QT_QPA_PLATFORM", "xcb");
    field.setProcessEnvironment(fieldEnv);
    field.start(QStringLiteral(TARVENKOL_FOCUS_FIELD_EXE), {});
    QByteArray typed;
    ASSERT_TRUE(waitFor([&] {
        field.waitForReadyRead(10);
        typed += field.readAllStandardOutput();
        // "ready" on its output means the field is up; typed is cleared afterwards so only the
        // typed text is compared.
        return typed.contains("ready\n");
    })) << field.readAllStandardError().toStdString();
    typed.clear();

    Verb verb;
    const int port = freePort();
    // The verb gets the same DISPLAY, so its key events go to the Xvfb display where the field
    // runs.
    verb.start(
        {"scan", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--emulate-keyboard", "--count", "1"},
        env);
    ASSERT_TRUE(verb.waitErr("_ACS_CFG_ "));
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(phone.waitForConnected(5000));
    send(phone, "_ACS_CFG_ hello");
    send(phone, kPack + "\r\n");
    ASSERT_TRUE(verb.finish());
    EXPECT_TRUE(waitFor([&] {
        field.waitForReadyRead(10);
        typed += field.readAllStandardOutput();
        return typed.contains('\n');
    }));
    // The field receives the code followed by a single newline, though the phone sent CRLF.
    EXPECT_EQ(typed, kPack + "\n");
    EXPECT_EQ(verb.p.readAllStandardOutput(), kHeader) << "the code went to the other program, not the table";

    // Both helper processes are stopped so the display number is free again.
    field.kill();
    field.waitForFinished();
    xvfb.terminate();
    xvfb.waitForFinished();
}
