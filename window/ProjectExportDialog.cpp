/*
 * Runs the project export on a worker thread while a modal dialog keeps the window's event loop
 * turning. Run() starts the thread and blocks in exec() until the thread's finished signal closes
 * the dialog. The two threads meet in Progress: the export reports its steps through a callback
 * that queues them to the dialog, and cancelling sets a flag there for the export to see.
 */
#include "ProjectExportDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>
#include <utility>

QString ProjectStepText(ProjectStep Step) {
  switch (Step) {
    case ProjectStep::Analysis:
      return QStringLiteral("Analysing the cartridge...");
    case ProjectStep::Writing:
      return QStringLiteral("Writing the project...");
    case ProjectStep::Assembling:
      return QStringLiteral("Assembling with ca65...");
    case ProjectStep::Linking:
      return QStringLiteral("Linking with ld65...");
    case ProjectStep::Comparing:
      return QStringLiteral("Comparing the build with the image...");
  }
  return {};
}

ProjectExportDialog::ProjectExportDialog(std::string ImagePath, ProjectOptions Chosen,
                                         QWidget* Parent)
    : QDialog(Parent), Image(std::move(ImagePath)), Options(std::move(Chosen)) {
  setObjectName(QStringLiteral("ProjectProgress"));
  setWindowTitle(QStringLiteral("Export ca65 Project"));
  setModal(true);
  auto* Layout = new QVBoxLayout(this);
  StepLabel = new QLabel(ProjectStepText(ProjectStep::Analysis), this);
  StepLabel->setMinimumWidth(StepLabel->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 30);
  auto* Busy = new QProgressBar(this);
  Busy->setRange(0, 0);  // how long a step takes is not known
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  Layout->addWidget(StepLabel);
  Layout->addWidget(Busy);
  Layout->addWidget(CancelButton, 0, Qt::AlignRight);
  connect(CancelButton, &QPushButton::clicked, this, &ProjectExportDialog::reject);
  // Called on the export's thread: the label changes on this one.
  Progress.Step = [this](ProjectStep Step) {
    QMetaObject::invokeMethod(
        this,
        [this, Step] {
          // A step queued before the cancel may arrive after it and must not overwrite
          // "Cancelling...".
          if (!Cancelled()) StepLabel->setText(ProjectStepText(Step));
        },
        Qt::QueuedConnection);
  };
}

ProjectExportDialog::~ProjectExportDialog() = default;

CommandReport ProjectExportDialog::Run() {
  CommandReport Made;
  const std::unique_ptr<QThread> Worker(QThread::create([&] {
    // An exception leaving the thread's function would end the program, so a standard one becomes
    // a warning in the report.
    try {
      Made = ExportProject(Image, Options, &Progress);
    } catch (const std::exception& Error) {
      Made.Warn(Error.what());
    }
  }));
  // Calls done() because reject() here does not close. The call is queued to the dialog's thread,
  // so a worker that finishes before exec() still closes it.
  connect(Worker.get(), &QThread::finished, this, [this] { QDialog::done(QDialog::Accepted); });
  Worker->start();
  exec();
  // The thread writes Made by reference, and finished is emitted slightly before the thread has
  // ended; only after this wait may Made be returned and Worker destroyed.
  Worker->wait();
  return Made;
}

void ProjectExportDialog::reject() {
  if (Cancelled()) return;
  Progress.Cancel = true;
  StepLabel->setText(QStringLiteral("Cancelling..."));
  CancelButton->setEnabled(false);
}
