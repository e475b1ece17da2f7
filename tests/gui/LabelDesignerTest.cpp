#include "doubles/ScriptedDialogs.h"
#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"
#include "labels/ui/TLabelDesigner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace labels;

namespace {

class LabelDesignerTest : public ::testing::Test
{
protected:
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    LabelSource sample{
        {{QStringLiteral("1"), QStringLiteral("04601234567893XyZ-123"), QStringLiteral("AB12cd34")}},
        LabelOptions{}};
    QPointer<TLabelDesigner> d;

    void SetUp() override
    {
        d = new TLabelDesigner(builtinLayout(2), sample, dialogs);
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }
    void TearDown() override { delete d; }

    template <class T> T* find(const char* name)
    {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // A point of the label in millimetres, as the designer's picture shows it.
    QPoint at(double xMm, double yMm)
    {
        auto* img = find<QLabel>("imgLabel");
        const QSize pic = img->pixmap().size();
        const double pxPerMm = d->previewDpi() / 25.4;
        return QPoint((img->width() - pic.width()) / 2 + int(std::lround(xMm * pxPerMm)),
                      (img->height() - pic.height()) / 2 + int(std::lround(yMm * pxPerMm)));
    }
    void drag(QPointF fromMm, QPointF toMm)
    {
        auto* img = find<QLabel>("imgLabel");
        QTest::mousePress(img, Qt::LeftButton, {}, at(fromMm.x(), fromMm.y()));
        QTest::mouseMove(img, at(toMm.x(), toMm.y()));
        QTest::mouseRelease(img, Qt::LeftButton, {}, at(toMm.x(), toMm.y()));
    }
    void keys(Qt::KeyboardModifiers mods, Qt::Key key)
    {
        QTest::keyClick(find<QListWidget>("lbObjects"), key, mods);
    }
    void undo() { keys(Qt::ControlModifier, Qt::Key_Z); }
    const LabelObject& last() const { return d->layout().objects.last(); }
};

bool dark(const QImage& img, double xMm, double yMm, double dpi)
{
    return qGray(img.pixel(int(xMm / 25.4 * dpi), int(yMm / 25.4 * dpi))) < 128;
}

} // namespace

TEST_F(LabelDesignerTest, LinesAndFramesArePlacedMovedUndoneAndSaved)
{
    const QByteArray original = templateXml(d->layout());
    const int builtin = int(d->layout().objects.size());
    find<QAbstractButton>("btnAdd3")->click();
    ASSERT_EQ(last().kind, LabelObject::Line);
    EXPECT_EQ(last().rect, QRectF(1, 12.5, 41, 0)); // across the label, half way down
    find<QAbstractButton>("btnAdd4")->click();
    ASSERT_EQ(last().kind, LabelObject::Frame);
    EXPECT_EQ(last().rect, QRectF(0.5, 0.5, 42, 24));

    // The line is picked on its stroke through the frame and the symbol under it.
    drag({20, 12.5}, {20, 17.5});
    const double movedY = d->layout().objects[builtin].rect.y(); // whole screen pixels: 17.4 or 17.5
    EXPECT_NEAR(movedY, 17.5, 0.15);
    EXPECT_EQ(d->layout().objects[builtin].rect.x(), 1);
    undo();
    EXPECT_EQ(d->layout().objects[builtin].rect.y(), 12.5);
    keys(Qt::ControlModifier, Qt::Key_Y);
    EXPECT_EQ(d->layout().objects[builtin].rect.y(), movedY);
    undo();
    keys(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    EXPECT_EQ(d->layout().objects[builtin].rect.y(), movedY);
    find<QListWidget>("lbObjects")->setCurrentRow(builtin);
    find<QDoubleSpinBox>("edLineWidth")->setValue(0.5);
    EXPECT_EQ(d->layout().objects[builtin].lineWidth, 0.5);

    // A frame is resized from its lower right corner, and in the property fields: typing into
    // one field is one step back.
    drag({42.5, 24.5}, {40.5, 22.5});
    EXPECT_EQ(last().rect, QRectF(0.5, 0.5, 40, 22));
    find<QListWidget>("lbObjects")->setCurrentRow(builtin + 1);
    auto* width = find<QDoubleSpinBox>("edW");
    width->setValue(30);
    width->setValue(31);
    EXPECT_EQ(last().rect.width(), 31);
    undo();
    EXPECT_EQ(last().rect.width(), 40);
    EXPECT_EQ(width->value(), 40); // the fields follow

    // Deleting is undone like the rest, and undoing everything gives the layout back as it was.
    find<QAbstractButton>("btnDelete")->click();
    EXPECT_EQ(d->layout().objects.size(), builtin + 1);
    undo();
    ASSERT_EQ(d->layout().objects.size(), builtin + 2);
    EXPECT_EQ(last().kind, LabelObject::Frame);
    const QByteArray designed = templateXml(d->layout());
    const int designedAt = d->undoStack()->index();
    while (d->undoStack()->canUndo())
        undo();
    EXPECT_EQ(templateXml(d->layout()), original);
    while (d->undoStack()->index() < designedAt)
        keys(Qt::ControlModifier, Qt::Key_Y);
    EXPECT_EQ(templateXml(d->layout()), designed);

    // Saved, read back by the template reader and drawn where the designer put them.
    const QString path = dir.filePath(QStringLiteral("lines.fr3"));
    dialogs.queueSave(path);
    find<QAbstractButton>("btnSaveTemplate")->click();
    const TemplateResult back = loadTemplate(path);
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.join('\n').toStdString();
    ASSERT_EQ(back.layout.objects.size(), builtin + 2);
    const LabelObject& l = back.layout.objects[builtin];
    const LabelObject& f = back.layout.objects[builtin + 1];
    EXPECT_EQ(l.kind, LabelObject::Line);
    EXPECT_EQ(f.kind, LabelObject::Frame);
    EXPECT_NEAR(l.lineWidth, 0.5, 0.01);
    EXPECT_NEAR(f.lineWidth, 0.2, 0.01);
    for (const auto& [read, made] :
         {std::pair{l.rect, QRectF(1, movedY, 41, 0)}, {f.rect, QRectF(0.5, 0.5, 40, 22)}}) {
        EXPECT_NEAR(read.x(), made.x(), 0.02);
        EXPECT_NEAR(read.y(), made.y(), 0.02);
        EXPECT_NEAR(read.width(), made.width(), 0.02);
        EXPECT_NEAR(read.height(), made.height(), 0.02);
    }
    const double dpi = 600;
    const QImage img = renderLabelImage(back.layout, sample, 0, dpi);
    EXPECT_TRUE(dark(img, 1.5, movedY, dpi)); // the line, left of the symbol, half a millimetre thick
    EXPECT_TRUE(dark(img, 1.5, movedY + 0.2, dpi));
    EXPECT_FALSE(dark(img, 1.5, movedY + 0.35, dpi));
    EXPECT_FALSE(dark(img, 1.5, 12.5, dpi)); // where it was before the move
    EXPECT_TRUE(dark(img, 0.5, 8, dpi));     // the frame's left edge
    EXPECT_TRUE(dark(img, 1.5, 22.5, dpi));  // and its lower edge
    EXPECT_FALSE(dark(img, 1.5, 24.5, dpi)); // where it ended before the resize
}

TEST_F(LabelDesignerTest, TheWholeLabelIsInViewAtAnySize)
{
    auto* img = find<QLabel>("imgLabel");
    auto fits = [&] {
        QApplication::processEvents();
        const QSize pic = img->pixmap().size();
        return pic.width() <= img->width() && pic.height() <= img->height();
    };
    EXPECT_TRUE(fits()) << img->pixmap().width() << "x" << img->pixmap().height() << " in " << img->width()
                        << "x" << img->height();
    const double sharp = d->previewDpi();
    d->resize(700, 420);
    EXPECT_TRUE(fits());
    EXPECT_LE(d->previewDpi(), sharp);
}
