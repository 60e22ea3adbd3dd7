/*
 * Shows the kept backups in a modal table and hands back the path of the one picked. Each listed
 * backup becomes one row, in the order received, and its path travels along as item data in the
 * cells. That path is read back from the selection once the dialog has ended, so no displayed text
 * has to be parsed. Nothing is restored here; that is left to the caller.
 */
#include "app/BackupListDialog.h"

#include "keyboard/Cp1252.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace BackupListDialog {
namespace {
// The cells built for each row in choose must keep this order and number, so a new column needs an
// entry in both.
const char* const kColumns[] = {"Time", "Port", "Firmware S/N", "Change"};
constexpr int kPathRole = Qt::UserRole;
} // namespace

QString choose(QWidget* parent, const QList<ReaderBackup::Listed>& backups) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmBackups"));
    dialog.setWindowTitle(QStringLiteral("Backups"));
    auto* table = new QTableWidget(int(backups.size()), int(std::size(kColumns)), &dialog);
    table->setObjectName(QStringLiteral("lstBackups"));
    table->setAccessibleName(QStringLiteral("Backups"));
    QStringList headers;
    for (const char* c : kColumns)
        headers << QString::fromLatin1(c);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < backups.size(); ++row) {
        const ReaderBackup::Header& h = backups[row].header;
        // A field the backup's header lacks shows as a dash, so an incomplete entry can still be
        // listed and chosen.
        const QString cells[] = {
            h.taken.isValid()
                ? h.taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                : QStringLiteral("-"),
            h.port.isEmpty() ? QStringLiteral("-") : Cp1252::decode(h.port),
            h.romSN.isEmpty() ? QStringLiteral("-") : Cp1252::decode(h.romSN),
            h.change.isEmpty() ? QStringLiteral("-") : Cp1252::decode(h.change),
        };
        for (int col = 0; col < int(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Every cell carries the path, so it does not matter which selected item is read at
            // the end.
            item->setData(kPathRole, backups[row].path);
            item->setToolTip(backups[row].path);
            table->setItem(row, col, item);
        }
    }
    table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("cmdRestoreBackup"));
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("cmdCloseBackups"));
    // Keys a reader types (Enter, Space) press nothing here.
    for (QPushButton* b : {restore, close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Starts disabled because no row is selected yet; the handler below follows each selection
    // change, including a cleared one.
    restore->setEnabled(false);
    QObject::connect(table, &QTableWidget::itemSelectionChanged, restore,
                     [table, restore] { restore->setEnabled(!table->selectedItems().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(560, 360);
    // The table is a child of the local dialog, so its selection can still be read after exec
    // returns. Leaving by Close or Escape gives an empty string.
    if (dialog.exec() != QDialog::Accepted || table->selectedItems().isEmpty())
        return {};
    return table->selectedItems().first()->data(kPathRole).toString();
}
} // namespace BackupListDialog
