#pragma once

class AppSession;
class QDialog;
class WizardHold;

// A wizard window owns the line while it is open (see WizardHold): call this
// right after creating it. The hold is given back when the window finishes
// (closed, Escape, "Exit"), once the sequence on the line has run to its end;
// connect to its released() to read the page again. A window destroyed
// without finishing (the main window closing) gives the line back quietly.
WizardHold *holdLineWhileOpen(AppSession &session, QDialog *window);
