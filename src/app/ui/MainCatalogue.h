#pragma once

class TMarkirovka;
namespace gismt {
class GisSession;
}

// The National Catalogue window of the main window: "Национальный каталог" opens it and
// "Создать аналогичный товар" of the code table's popup opens it on the selected row's product.
// Its TN VED reference also fills the introduction tab's TN VED field.
void connectCatalogue(TMarkirovka& window, gismt::GisSession& session);
