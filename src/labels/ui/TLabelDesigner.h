#pragma once
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"

#include <QDialog>

#include <functional>

class Dialogs;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QUndoStack;

// The label designer: objects of a layout (texts, pictures, barcodes, lines and frames)
// placed and sized in millimetres, their properties edited, the label drawn with the current
// row, and the result kept for this session or saved as a template file. Every change can be
// undone (Ctrl+Z) and redone (Ctrl+Y, Ctrl+Shift+Z).
class TLabelDesigner : public QDialog
{
    Q_OBJECT
public:
    TLabelDesigner(labels::LabelLayout layout, labels::LabelSource sample, Dialogs& dialogs,
                   QWidget* parent = nullptr);

    const labels::LabelLayout& layout() const { return m_layout; }
    // Pixels per inch of the label picture: as sharp as the designer allows, never more than
    // the picture's room, so the whole label is always in view.
    double previewDpi() const { return m_dpi; }
    QUndoStack* undoStack() const { return m_undo; }
    QString savePath; // proposed file of "Сохранить"
    std::function<void(const labels::LabelLayout&)> applied;

public slots:
    void addObject(int kind);
    void deleteObject();
    void apply();
    void saveAs();

protected:
    // Mouse on the label: press picks the object under it, dragging moves it; dragging its
    // lower right corner resizes it.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class LayoutChange;
    // Records the step from `before` to the current layout; steps with the same merge key
    // (typing into one field of one object) become one.
    void recordChange(const labels::LabelLayout& before, int rowBefore, const QString& text,
                      int mergeKey = -1);
    void restore(const labels::LabelLayout& layout, int row);
    double fitDpi() const;
    void redraw();
    QPointF toMm(const QPoint& labelPos) const;
    void select(int row);
    void fromEditors();
    void refresh();

    labels::LabelLayout m_layout;
    labels::LabelSource m_sample;
    Dialogs& m_dialogs;
    bool m_loading = false;
    double m_dpi = 288;
    int m_dragging = -1;
    bool m_resizing = false;
    QPointF m_dragStart;
    QRectF m_startRect;
    labels::LabelLayout m_dragBefore;
    QUndoStack* m_undo;
    QListWidget* lbObjects;
    QDoubleSpinBox* edPageW;
    QDoubleSpinBox* edPageH;
    QDoubleSpinBox* edX;
    QDoubleSpinBox* edY;
    QDoubleSpinBox* edW;
    QDoubleSpinBox* edH;
    QDoubleSpinBox* edLineWidth;
    QLineEdit* edName;
    QLineEdit* edText;
    QSpinBox* edFont;
    QCheckBox* cbBold;
    QCheckBox* cbFrame;
    QComboBox* cbAlign;
    QComboBox* cbRotation;
    QComboBox* cbSymbology;
    QLabel* imgLabel;
};
