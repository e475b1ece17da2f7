#pragma once
#include "codes/ui/TabPage.h"

#include "codes/CodeRules.h"

#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace gismt {
class GisSession;
}

// "Формирование упаковки": the aggregation, transformation and disaggregation documents (file and
// send), the SSCC panel (parameters, generation, distribution, check, labels), pack codes from
// files, aggregation workbooks and terminal exports, the pack list of GIS MT and the loading of a
// pack's contents into the table.
class TPackingTab : public TabPage
{
    Q_OBJECT
public:
    static inline const QString kPrintAllSscc = QStringLiteral("Распечатать все SSCC");
    static inline const QString kPreparePrint = QStringLiteral("Подготовить для печати");

    explicit TPackingTab(TabHost& host, QWidget* parent = nullptr);
    void followTable(bool filled) override;
    void followToken(bool on, bool haveToken) override;

    // The GIS MT connection the pack requests use; none until the program sets it.
    // The table's current row: its code as SSCC where it is one.
    void showRowCode(const QString& cell);
    // The label print run of the main window for SSCC labels: codes and the template file;
    // false when the template cannot be loaded.
    std::function<bool(const QStringList& codes, const QString& templatePath)> printSscc;
    // "Просмотр КМ в упаковках": the table's packs replaced by their contents.
    void nViwAgregatClick();

private:
    void cbAgregatChange();
    void cbTypeUpakChange();
    void cbtnAgregatXMLClick();
    void btnAgregatClick();
    void btnGetAgregatDokClick();
    void packChosen(int index);
    // SSCC panel
    void btnSSCCRndClick();
    void cbClearSSCCClick();
    void btnSaveSSCCClick();
    void sbGenerateClick();
    void bDivSSccClick();
    void sbCheckSSCCClick();
    void sbPrintSSCCClick();
    void sbPrintAllSSCCClick();
    // "Сохранить таблицу в Excel" of the SSCC panel, or "Сохранить для дальнейшей агрегации".
    void sbSaveSsccExcelClick(bool ssccPanel);
    // Pack codes from files and imports
    void sbOpenUpakClick();
    void bDivKituClick();
    void sbManyAgrClick();
    void CBAgrSelectChange();
    void sbTsdAgrClick();
    void sbStartPrintClick();

    // After a step that made a multi-pack table.
    void becameMultiPack();
    bool askDuplicates();
    bool ssccNumberingReady();
    bool ssccTemplateReady(QString* path);
    void printSsccCodes(const QStringList& codes);
    int packKind() const;

    QComboBox* cbAgregat;
    QComboBox* cbTypeUpak;
    QComboBox* cbTipOperaz;
    QCheckBox* cbKillAll;
    QPushButton* cbtnAgregatXML;
    QPushButton* btnAgregat;
    QLabel* lbSSCC;
    QLineEdit* edSSCC;
    QPushButton* btnSSCCRnd;
    QPushButton* cbClearSSCC;
    QPushButton* sbCheckSSCC;
    QPushButton* sbPrintSSCC;
    QPushButton* sbPrintAllSSCC;
    QLineEdit* edGCP;
    QLineEdit* edNmSSCC;
    QComboBox* cbRSScc;
    QLineEdit* edKolSSCC;
    QPushButton* btnSaveSSCC;
    QPushButton* sbGenerate;
    QLineEdit* edDivSScc;
    QPushButton* bDivSScc;
    QPushButton* sbSaveSsccExcel;
    QPushButton* sbOpenUpak;
    QLineEdit* edDivKitu;
    QPushButton* bDivKitu;
    QPushButton* sbSaveKiguXls;
    QPushButton* sbStartPrint;
    QPushButton* sbManyAgr;
    QComboBox* CBAgrSelect;
    QPushButton* sbTsdAgr;
    QList<QPushButton*> m_tableCommands; // need a filled table
    QComboBox* cbATK;
    QPushButton* btnGetAgregatDok;
    QWidget* m_aggregationOnly;
    QWidget* m_packListRow;
    QWidget* m_ssccPanel;
    QVector<codes::SplitCode> m_packCodes; // the pack grid
    QString m_workbook;                    // the aggregation workbook opened last
};
