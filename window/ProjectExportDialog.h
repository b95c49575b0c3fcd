#pragma once
// The progress of "Export ca65 Project...": the export runs on a thread of its own while the
// window goes on drawing; the dialog names the step under way (analysis, writing, assembling,
// linking, comparing), and Cancel (or Escape, or closing it) stops the export as
// ProjectProgress tells: the tools with all they started, the folder as a rerun takes it.

#include <QDialog>
#include <string>

#include "ExportProject.h"

class QLabel;
class QPushButton;

class ProjectExportDialog : public QDialog {
  Q_OBJECT

 public:
  ProjectExportDialog(std::string Image, ProjectOptions Options, QWidget* Parent);
  ~ProjectExportDialog() override;
  ProjectExportDialog(const ProjectExportDialog&) = delete;
  ProjectExportDialog& operator=(const ProjectExportDialog&) = delete;

  // Runs the export to its end, the dialog shown (modal) meanwhile, and returns its report:
  // Done when the project was written (and rebuilt the image identically).
  CommandReport Run();
  bool Cancelled() const { return Progress.Cancel.load(); }

  QLabel* StepLabel = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  void reject() override;  // asks the export to stop; the dialog closes when it has

 private:
  std::string Image;
  ProjectOptions Options;
  ProjectProgress Progress;
};

// The step as the dialog names it.
QString ProjectStepText(ProjectStep Step);
