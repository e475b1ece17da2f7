#pragma once

class QCoreApplication;

// The program speaks Russian throughout: Qt's own texts (file dialogs, standard buttons) from
// Qt's Russian translations, and dates and numbers in the Russian locale. Returns false when
// Qt's translations are not installed (the program then runs with Qt's own English texts).
bool installRussian(QCoreApplication& app);
