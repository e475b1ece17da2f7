// Label template files come from users and other programs: reading one, and drawing what was
// read, must never crash.
#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

// fontconfig keeps its caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const labels::TemplateResult r = labels::readTemplate(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz"));
    if (r.ok) {
        const labels::LabelSource src(
            {{QStringLiteral("1"), QStringLiteral("04601234567893XyZ-123"), QStringLiteral("AB12cd34")}},
            labels::LabelOptions{});
        // A coarse picture keeps large pages cheap; the drawing path is the same.
        labels::renderPageImage(r.layout, src, 0, 8);
    }
    return 0;
}
