/*
 * Dialog that edits a LabelLayout through three views: the list of objects, a property form and a
 * rendered page picture in which objects are picked, moved and resized with the mouse. m_layout is
 * the only working copy. Every kind of edit (form field, drag, add, delete) changes it first and
 * then pushes a LayoutChange that holds whole copies from before and after, so undo and redo go
 * back through restore. m_loading blocks the editor and list signals while the code itself refills
 * the list or the fields. Apply hands the layout to the applied callback; saveAs writes a template
 * file and then applies.
 */
#include "labels/ui/TLabelDesigner.h"

#include "labels/LabelRenderer.h"
#include "labels/LabelTemplate.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace labels;

namespace {

// Millimetre spin box: range 0 to max, one decimal, steps of 0.5.
QDoubleSpinBox* mm(QWidget* parent, const char* name, double max = 300)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" мм"));
    return s;
}

QString kindCaption(LabelObject::Kind k)
{
    // An unknown kind gets an empty caption.
    switch (k) {
    case LabelObject::Text:
        return QStringLiteral("Текст");
    case LabelObject::Picture:
        return QStringLiteral("Рисунок");
    case LabelObject::Barcode:
        return QStringLiteral("Штрих-код");
    case LabelObject::Line:
        return QStringLiteral("Линия");
    case LabelObject::Frame:
        return QStringLiteral("Рамка");
    }
    return {};
}

// Whether a point (millimetres) picks the object: frames by their border, so that what lies
// inside a frame stays reachable, lines near their stroke, the rest anywhere inside.
bool hits(const LabelObject& o, const QPointF& at)
{
    const QRectF r = o.rect;
    if (o.kind == LabelObject::Line) {
        const QLineF l(r.topLeft(), r.bottomRight());
        const QPointF d = l.p2() - l.p1();
        const double len2 = d.x() * d.x() + d.y() * d.y();
        // t is the projection of the point onto the segment, clamped to its ends; a zero-length
        // line is measured from its start. For a line from (0,0) to (10,0), the point (5,0.5)
        // gives t=0.5 and distance 0.5, a hit; (12,0) gives t=1 and distance 2, a miss.
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(at - l.p1(), d) / len2, 0.0, 1.0) : 0.0;
        return QLineF(at, l.p1() + t * d).length() <= 0.7;
    }
    // Half a millimetre of slack around the box, so thin objects can still be picked.
    if (!r.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
        return false;
    // A frame under 3 mm in either size is picked anywhere inside it. A larger one is picked only
    // within 1 mm inside its border: for a frame at 0,0 sized 40×20, the point (20,10) misses and
    // (0.5,10) hits.
    return o.kind != LabelObject::Frame || r.width() < 3 || r.height() < 3 ||
           !r.adjusted(1, 1, -1, -1).contains(at);
}

} // namespace

// One undoable step: the layout and the selected object before and after it.
class LayoutChange : public QUndoCommand
{
public:
    // Both layouts are held as whole copies, so one step can restore any change, page size
    // included.
    LayoutChange(TLabelDesigner* designer, LabelLayout before, int rowBefore, LabelLayout after, int rowAfter,
                 const QString& text, int mergeKey)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_rowBefore(rowBefore), m_rowAfter(rowAfter), m_mergeKey(mergeKey)
    {
    }
    void undo() override { m_designer->restore(m_before, m_rowBefore); }
    // QUndoStack::push calls redo at once; the change is already in m_layout at that moment, so
    // the first call only marks the step done. Later redos restore the after state.
    void redo() override
    {
        // The designer has made the change already when it records it.
        if (m_done)
            m_designer->restore(m_after, m_rowAfter);
        m_done = true;
    }
    // A negative key gives id -1, which never merges. All keyed steps share id 1, so the stack
    // offers the next step to mergeWith, which accepts it only with an equal key. Typing into the
    // name field of row 0 gives key 34 on each keystroke, so the keystrokes fold into one step
    // that keeps the first before and the last after.
    int id() const override { return m_mergeKey < 0 ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const LayoutChange*>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        m_after = next->m_after;
        m_rowAfter = next->m_rowAfter;
        return true;
    }

private:
    TLabelDesigner* m_designer;
    LabelLayout m_before;
    LabelLayout m_after;
    int m_rowBefore;
    int m_rowAfter;
    int m_mergeKey;
    bool m_done = false;
};

TLabelDesigner::TLabelDesigner(LabelLayout layout, LabelSource sample, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_layout(std::move(layout)), m_sample(std::move(sample)), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TLabelDesigner"));
    setWindowTitle(QStringLiteral("Редактирование этикетки ") + m_layout.name);
    // The dialog deletes itself when closed; the caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    lbObjects = new QListWidget(this);
    lbObjects->setObjectName(QStringLiteral("lbObjects"));
    left->addWidget(lbObjects);
    auto* adds = new QGridLayout;
    const QList<QPair<int, QString>> kinds = {{LabelObject::Text, QStringLiteral("+ Текст")},
                                              {LabelObject::Picture, QStringLiteral("+ Рисунок")},
                                              {LabelObject::Barcode, QStringLiteral("+ Штрих-код")},
                                              {LabelObject::Line, QStringLiteral("+ Линия")},
                                              {LabelObject::Frame, QStringLiteral("+ Рамка")}};
    for (const auto& [kind, caption] : kinds) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("btnAdd%1").arg(kind));
        // The kind is copied into the capture because a structured binding cannot be captured
        // directly.
        connect(b, &QPushButton::clicked, this, [this, kind = kind] { addObject(kind); });
        // The buttons are placed by kind value, three to a row.
        adds->addWidget(b, kind / 3, kind % 3);
    }
    left->addLayout(adds);
    m_undo = new QUndoStack(this);
    auto* undo = m_undo->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    auto* redo = m_undo->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Adding the actions to the dialog makes their shortcuts work whichever child has focus.
    addActions({undo, redo});
    auto* history = new QHBoxLayout;
    for (QAction* a : {undo, redo}) {
        auto* b = new QToolButton(this);
        b->setObjectName(a == undo ? QStringLiteral("btnUndo") : QStringLiteral("btnRedo"));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        history->addWidget(b);
    }
    left->addLayout(history);
    auto* del = new QPushButton(QStringLiteral("Удалить объект"), this);
    del->setObjectName(QStringLiteral("btnDelete"));
    connect(del, &QPushButton::clicked, this, &TLabelDesigner::deleteObject);
    left->addWidget(del);
    lay->addLayout(left);

    auto* form = new QFormLayout;
    // Page sizes go up to 1000 mm; object fields keep the default limit of 300 mm.
    edPageW = mm(this, "edPageW", 1000);
    edPageH = mm(this, "edPageH", 1000);
    edPageW->setValue(m_layout.page.width());
    edPageH->setValue(m_layout.page.height());
    form->addRow(QStringLiteral("Ширина страницы:"), edPageW);
    form->addRow(QStringLiteral("Высота страницы:"), edPageH);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    form->addRow(QStringLiteral("Имя:"), edName);
    edX = mm(this, "edX");
    edY = mm(this, "edY");
    edW = mm(this, "edW");
    edH = mm(this, "edH");
    form->addRow(QStringLiteral("Слева:"), edX);
    form->addRow(QStringLiteral("Сверху:"), edY);
    form->addRow(QStringLiteral("Ширина:"), edW);
    form->addRow(QStringLiteral("Высота:"), edH);
    edLineWidth = mm(this, "edLineWidth", 10);
    edLineWidth->setDecimals(2);
    edLineWidth->setSingleStep(0.1);
    // A stroke cannot be set below 0.05 mm.
    edLineWidth->setMinimum(0.05);
    form->addRow(QStringLiteral("Толщина линии:"), edLineWidth);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    edText->setToolTip(QStringLiteral(
        "Переменные в квадратных скобках: [GTIN] [KM] [Nm] [Vid] [Prz] [INN] [User] [Ost] [Pr1]…"));
    form->addRow(QStringLiteral("Текст:"), edText);
    edFont = new QSpinBox(this);
    edFont->setObjectName(QStringLiteral("edFont"));
    edFont->setRange(1, 200);
    form->addRow(QStringLiteral("Шрифт, пикселей:"), edFont);
    cbBold = new QCheckBox(QStringLiteral("Жирный"), this);
    cbBold->setObjectName(QStringLiteral("cbBold"));
    cbFrame = new QCheckBox(QStringLiteral("Рамка"), this);
    cbFrame->setObjectName(QStringLiteral("cbFrame"));
    form->addRow(cbBold, cbFrame);
    cbAlign = new QComboBox(this);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    cbAlign->addItems({QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа")});
    form->addRow(QStringLiteral("Выравнивание:"), cbAlign);
    cbRotation = new QComboBox(this);
    cbRotation->setObjectName(QStringLiteral("cbRotation"));
    cbRotation->addItems(
        {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")});
    form->addRow(QStringLiteral("Поворот:"), cbRotation);
    cbSymbology = new QComboBox(this);
    cbSymbology->setObjectName(QStringLiteral("cbSymbology"));
    cbSymbology->addItems({QStringLiteral("EAN13"), QStringLiteral("Code39"), QStringLiteral("Code128")});
    form->addRow(QStringLiteral("Штрих-код:"), cbSymbology);
    auto* buttons = new QHBoxLayout;
    auto* applyButton = new QPushButton(QStringLiteral("Применить"), this);
    applyButton->setObjectName(QStringLiteral("btnApply"));
    auto* save = new QPushButton(QStringLiteral("Сохранить в файл..."), this);
    save->setObjectName(QStringLiteral("btnSaveTemplate"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(applyButton);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* middle = new QVBoxLayout;
    middle->addLayout(form);
    middle->addLayout(buttons);
    lay->addLayout(middle);
    imgLabel = new QLabel(this);
    imgLabel->setObjectName(QStringLiteral("imgLabel"));
    imgLabel->setMinimumSize(320, 240);
    imgLabel->setAlignment(Qt::AlignCenter);
    // The filter on the picture receives the mouse presses, moves and releases that pick, drag and
    // resize objects.
    imgLabel->installEventFilter(this);
    lay->addWidget(imgLabel, 1);

    connect(lbObjects, &QListWidget::currentRowChanged, this, &TLabelDesigner::select);
    // Every editor goes to fromEditors, which uses sender() to tell which field changed.
    for (QDoubleSpinBox* s : {edPageW, edPageH, edX, edY, edW, edH, edLineWidth})
        connect(s, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TLabelDesigner::fromEditors);
    // textEdited fires only on user typing, so the setText calls in select do not come back as
    // edits.
    connect(edName, &QLineEdit::textEdited, this, &TLabelDesigner::fromEditors);
    connect(edText, &QLineEdit::textEdited, this, &TLabelDesigner::fromEditors);
    connect(edFont, qOverload<int>(&QSpinBox::valueChanged), this, &TLabelDesigner::fromEditors);
    for (QCheckBox* c : {cbBold, cbFrame})
        connect(c, &QCheckBox::toggled, this, &TLabelDesigner::fromEditors);
    for (QComboBox* c : {cbAlign, cbRotation, cbSymbology})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, &TLabelDesigner::fromEditors);
    connect(applyButton, &QPushButton::clicked, this, &TLabelDesigner::apply);
    connect(save, &QPushButton::clicked, this, &TLabelDesigner::saveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
    // Selecting the first row fires currentRowChanged, which fills the form through select; an
    // empty layout leaves nothing selected.
    lbObjects->setCurrentRow(m_layout.objects.isEmpty() ? -1 : 0);
    resize(1200, 720);
}

void TLabelDesigner::refresh()
{
    // The list is rebuilt under m_loading, so the row changes caused by clear and addItem do not
    // reload the form. The old row is kept but clamped to the last object: with row 2 of 3
    // selected and one object deleted, row 1 is selected.
    const int current = lbObjects->currentRow();
    m_loading = true;
    lbObjects->clear();
    for (const LabelObject& o : m_layout.objects)
        lbObjects->addItem(kindCaption(o.kind) + QStringLiteral(" ") + o.name +
                           (o.kind == LabelObject::Text ? QStringLiteral(": ") + o.text : QString()));
    lbObjects->setCurrentRow(std::min(current, int(m_layout.objects.size()) - 1));
    m_loading = false;
    redraw();
}

void TLabelDesigner::redraw()
{
    // The resolution is recomputed on each redraw so the page fits the label; toMm relies on the
    // same m_dpi.
    m_dpi = fitDpi();
    imgLabel->setPixmap(QPixmap::fromImage(renderPageImage(m_layout, m_sample, 0, m_dpi)));
}

double TLabelDesigner::fitDpi() const
{
    // Pages wider than 100 mm are capped at 60 dpi and smaller ones at 288; the fit is floored and
    // kept at least 20. A 58×40 mm page in a 320×240 px label has room for min(312/2.28,
    // 232/1.57), about 136.6, which gives 136 dpi.
    const double sharpest = m_layout.page.width() > 100 ? 60 : 288;
    const QSizeF page = m_layout.page / 25.4; // inches
    if (page.width() <= 0 || page.height() <= 0)
        return sharpest;
    const double room =
        std::min((imgLabel->width() - 8) / page.width(), (imgLabel->height() - 8) / page.height());
    return std::clamp(std::floor(room), 20.0, sharpest);
}

// Redrawing on resize lets the picture grow or shrink with the window.
void TLabelDesigner::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    redraw();
}

QPointF TLabelDesigner::toMm(const QPoint& pos) const
{
    // The page picture is centred in the label.
    const QSize pic = imgLabel->pixmap().size();
    // With a label 400 px wide and a picture 300 px wide, the origin is at x=50; at 100 dpi a
    // click at x=150 is 100 px, or 25.4 mm, onto the page. Subtracting the first cell's origin
    // puts the point in the same frame as the object rects.
    const QPointF origin((imgLabel->width() - pic.width()) / 2.0, (imgLabel->height() - pic.height()) / 2.0);
    const double mmPerPx = 25.4 / m_dpi;
    const QPointF onPage = (QPointF(pos) - origin) * mmPerPx;
    return onPage - m_layout.cellOrigin(0);
}

bool TLabelDesigner::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != imgLabel)
        return QDialog::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonPress) {
        // Objects are tried from last to first, so the one drawn on top is picked. A point within
        // 1.5 mm of an object's bottom-right corner starts a resize even outside hits. The start
        // rect and the whole layout are kept for the undo step. A press on empty space only ends
        // any drag and keeps the selection.
        const QPointF at = toMm(static_cast<QMouseEvent*>(e)->position().toPoint());
        m_dragging = -1;
        for (int i = int(m_layout.objects.size()) - 1; i >= 0; --i) {
            const QRectF r = m_layout.objects[i].rect;
            const bool corner = QLineF(at, r.bottomRight()).length() < 1.5;
            if (hits(m_layout.objects[i], at) || corner) {
                m_dragging = i;
                m_resizing = corner;
                m_dragStart = at;
                m_startRect = r;
                m_dragBefore = m_layout;
                lbObjects->setCurrentRow(i);
                break;
            }
        }
        return true;
    }
    if (e->type() == QEvent::MouseMove && m_dragging >= 0) {
        // The offset is taken from the press point and applied to the starting rect, not added up
        // move by move, so rounding to tenths does not drift.
        const QPointF d = toMm(static_cast<QMouseEvent*>(e)->position().toPoint()) - m_dragStart;
        // Whole tenths of a millimetre, as the property fields show them.
        auto tenth = [](double v) { return std::round(v * 10) / 10; };
        QRectF r = m_startRect;
        // A line may lie flat in either direction; other objects keep some body.
        const double least = m_layout.objects[m_dragging].kind == LabelObject::Line ? 0.0 : 0.5;
        if (m_resizing)
            r.setSize(QSizeF(std::max(least, tenth(r.width() + d.x())),
                             std::max(least, tenth(r.height() + d.y()))));
        else
            r.moveTopLeft(QPointF(std::max(0.0, tenth(r.x() + d.x())), std::max(0.0, tenth(r.y() + d.y()))));
        m_layout.objects[m_dragging].rect = r;
        // select fills the form under m_loading, so the changed values create no undo steps;
        // refresh redraws the picture.
        select(m_dragging);
        refresh();
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
        // A whole drag becomes one undo step, recorded on release from the layout saved at the
        // press, and only if the rect changed; a click without movement records nothing.
        if (m_dragging >= 0 && m_layout.objects[m_dragging].rect != m_startRect)
            recordChange(m_dragBefore, m_dragging,
                         m_resizing ? QStringLiteral("Изменение размера") : QStringLiteral("Перемещение"));
        m_dragging = -1;
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TLabelDesigner::select(int row)
{
    // Row changes during a rebuild, and rows without an object, leave the form as it is.
    if (m_loading || row < 0 || row >= m_layout.objects.size())
        return;
    const LabelObject& o = m_layout.objects[row];
    m_loading = true;
    edName->setText(o.name);
    edX->setValue(o.rect.x());
    edY->setValue(o.rect.y());
    edW->setValue(o.rect.width());
    edH->setValue(o.rect.height());
    edLineWidth->setValue(o.lineWidth);
    edText->setText(o.text);
    edFont->setValue(o.fontPx);
    cbBold->setChecked(o.bold);
    cbFrame->setChecked(o.frame);
    cbAlign->setCurrentIndex(o.hAlign);
    // A rotation other than 0, 90, 180 or 270 is not found, and the combo is left empty.
    cbRotation->setCurrentIndex(cbRotation->findText(QString::number(o.rotation)));
    cbSymbology->setCurrentText(o.symbology);
    // Lines and frames have a place, a size and a stroke.
    const bool text = o.kind == LabelObject::Text;
    // Font, bold, frame, alignment and rotation apply to text only. The text field serves text and
    // barcodes, the symbology only barcodes, and the stroke only lines and frames.
    for (QWidget* w : std::initializer_list<QWidget*>{edFont, cbBold, cbFrame, cbAlign, cbRotation})
        w->setEnabled(text);
    edText->setEnabled(text || o.kind == LabelObject::Barcode);
    cbSymbology->setEnabled(o.kind == LabelObject::Barcode);
    edLineWidth->setEnabled(o.kind == LabelObject::Line || o.kind == LabelObject::Frame);
    m_loading = false;
}

void TLabelDesigner::fromEditors()
{
    if (m_loading)
        return;
    // Only the field that changed is taken, so values finer than the fields show (from
    // template files) stay as they are elsewhere.
    QObject* field = sender();
    const LabelLayout before = m_layout;
    const int row = lbObjects->currentRow();
    if (field == edPageW || field == edPageH) {
        m_layout.page = {edPageW->value(), edPageH->value()};
        // A single-column layout keeps its cell equal to the page; in a multi-column layout the
        // cells are left unchanged.
        if (m_layout.columns == 1)
            m_layout.cell = m_layout.page;
    } else if (row >= 0 && row < m_layout.objects.size()) {
        LabelObject& o = m_layout.objects[row];
        if (field == edName)
            o.name = edName->text();
        else if (field == edX)
            o.rect.moveLeft(edX->value());
        else if (field == edY)
            o.rect.moveTop(edY->value());
        else if (field == edW)
            o.rect.setWidth(edW->value());
        else if (field == edH)
            o.rect.setHeight(edH->value());
        else if (field == edText)
            o.text = edText->text();
        else if (field == edFont)
            o.fontPx = edFont->value();
        else if (field == cbBold)
            o.bold = cbBold->isChecked();
        else if (field == cbFrame)
            o.frame = cbFrame->isChecked();
        else if (field == cbAlign)
            o.hAlign = cbAlign->currentIndex();
        else if (field == cbRotation)
            o.rotation = cbRotation->currentText().toInt();
        else if (field == cbSymbology)
            o.symbology = cbSymbology->currentText();
        else if (field == edLineWidth)
            o.lineWidth = edLineWidth->value();
    } else {
        // With no object selected, a change to an object field is not applied and nothing is
        // recorded.
        return;
    }
    const QList<QObject*> fields = {edPageW, edPageH, edName,     edX,         edY,
                                    edW,     edH,     edText,     edFont,      cbBold,
                                    cbFrame, cbAlign, cbRotation, cbSymbology, edLineWidth};
    const bool page = field == edPageW || field == edPageH;
    // Page fields use their index, 0 or 1, as the key; object fields use (row+1)*32 plus the field
    // index. With fewer than 32 fields the keys never collide: width (index 5) on row 2 gives
    // 96+5=101. Repeated edits of one field of one object therefore merge into one undo step.
    recordChange(before, row, QStringLiteral("Свойства"),
                 (page ? 0 : (row + 1) * 32) + int(fields.indexOf(field)));
    refresh();
}

void TLabelDesigner::recordChange(const LabelLayout& before, int rowBefore, const QString& text, int mergeKey)
{
    // The after row is the row selected when the step is recorded.
    m_undo->push(
        new LayoutChange(this, before, rowBefore, m_layout, lbObjects->currentRow(), text, mergeKey));
}

// The drag is cancelled, and the page spin boxes are set under m_loading so that restoring does
// not record a new step. The row is clamped to the last object, and the form is refilled
// explicitly because the row is set while signals are blocked.
void TLabelDesigner::restore(const LabelLayout& layout, int row)
{
    m_layout = layout;
    m_dragging = -1;
    m_loading = true;
    edPageW->setValue(m_layout.page.width());
    edPageH->setValue(m_layout.page.height());
    m_loading = false;
    refresh();
    m_loading = true;
    lbObjects->setCurrentRow(row < m_layout.objects.size() ? row : int(m_layout.objects.size()) - 1);
    m_loading = false;
    select(lbObjects->currentRow());
}

void TLabelDesigner::addObject(int kind)
{
    // Kinds outside the range from Text to Frame are ignored.
    if (kind < LabelObject::Text || kind > LabelObject::Frame)
        return;
    const LabelLayout before = m_layout;
    const int rowBefore = lbObjects->currentRow();
    LabelObject o;
    o.kind = LabelObject::Kind(kind);
    const QSizeF cell = m_layout.cell;
    // New objects sit 1 mm in from the corner, up to 20 mm wide; text is 4 mm tall and the others
    // are up to 12 mm tall. A 58×40 mm cell gives 20×12 mm, and a small cell gives less.
    o.rect = {1, 1, std::min(20.0, cell.width() - 1),
              kind == LabelObject::Text ? 4.0 : std::min(12.0, cell.height() - 1)};
    if (kind == LabelObject::Line) {
        // Across the label, half way down.
        o.name = QStringLiteral("Line%1").arg(m_layout.objects.size() + 1);
        // Half the cell height is rounded to a tenth: a cell 25.3 mm tall puts the line at 12.7
        // mm. The height is 0, a flat line.
        o.rect = {1, std::round(cell.height() * 5) / 10, std::max(0.5, cell.width() - 2), 0};
    } else if (kind == LabelObject::Frame) {
        // Round the label, inside its edge.
        o.name = QStringLiteral("Shape%1").arg(m_layout.objects.size() + 1);
        o.rect = {0.5, 0.5, std::max(0.5, cell.width() - 1), std::max(0.5, cell.height() - 1)};
    } else if (kind == LabelObject::Text) {
        o.name = QStringLiteral("Memo%1").arg(m_layout.objects.size() + 1);
        o.text = QStringLiteral("[GTIN]");
    } else if (kind == LabelObject::Picture) {
        // Pictures are named only Picture1 or Picture2 (Picture2 when Picture1 exists), and each
        // barcode is named BarCode1.
        o.name = m_layout.find(QStringLiteral("Picture1")) ? QStringLiteral("Picture2")
                                                           : QStringLiteral("Picture1");
    } else {
        o.name = QStringLiteral("BarCode1");
    }
    m_layout.objects << o;
    refresh();
    // The new last row always differs from the row refresh kept, so the signal fills the form for
    // the new object.
    lbObjects->setCurrentRow(int(m_layout.objects.size()) - 1);
    recordChange(before, rowBefore, QStringLiteral("Добавление: ") + kindCaption(o.kind));
}

void TLabelDesigner::deleteObject()
{
    const int row = lbObjects->currentRow();
    if (row < 0 || row >= m_layout.objects.size())
        return;
    const LabelLayout before = m_layout;
    const QString what = kindCaption(m_layout.objects[row].kind);
    m_layout.objects.removeAt(row);
    refresh();
    // refresh set the row under m_loading, so the form is refilled here for whichever object now
    // holds the row.
    select(lbObjects->currentRow());
    recordChange(before, row, QStringLiteral("Удаление: ") + what);
}

void TLabelDesigner::apply()
{
    // Without an applied callback, Apply does nothing.
    if (applied)
        applied(m_layout);
}

void TLabelDesigner::saveAs()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Сохранить макет этикетки");
    fileDialog.filter = QStringLiteral("Файлы макетов этикеток (*.fr3)|*.fr3");
    fileDialog.defaultExt = QStringLiteral("fr3");
    fileDialog.proposedName = savePath;
    const QString path = m_dialogs.saveFile(fileDialog);
    // An empty path means the dialog was cancelled. A write error is shown; a successful save also
    // applies, so the caller receives the saved layout.
    if (path.isEmpty())
        return;
    const QString error = saveTemplate(path, m_layout);
    if (!error.isEmpty())
        m_dialogs.error(error);
    else
        apply();
}
