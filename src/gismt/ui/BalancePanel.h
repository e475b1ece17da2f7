#pragma once

class TSUZ_Form;

// The balance of the participant's personal account in the panel pBalans ("Лицевой счет № ",
// the balance, "Пополнить"), the button "Баланс" on the СУЗ tab, and the form's
// balanceRequested hook (the СУЗ tab opened while a token is held).
void installBalance(TSUZ_Form& form);

// sbBalansClick: asks the balance and shows it, or the error in lbErr.
void requestBalanceInto(TSUZ_Form& form);
