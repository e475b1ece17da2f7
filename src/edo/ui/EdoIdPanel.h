#pragma once

class TSUZ_Form;

// The "  ЭДО" tab's panel "Идентификатор ЭДО Lite: " (pEdoId): the participant's own EDO Lite
// id, looked up when the tab is opened with a token and a participant INN.
void installEdoId(TSUZ_Form& form);
