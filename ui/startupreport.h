#pragma once

class QMainWindow;

// Writes the window's caption and its menu titles to the file report
// (filereport.h), so that a packager sees which language the installed
// window found without looking at it.
void ReportCaptions(const QMainWindow &window);
