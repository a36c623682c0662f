#pragma once

#include "store/DataStore.h"

#include <QString>

#include <functional>
#include <optional>

// The program's two connections: the main store chosen in login.ini (the
// tickets, users, departments and rights) and the report store the list
// windows print through. The application creates one when it starts, hands
// it to the windows and closes both when it ends (or when it is destroyed).
class ProgramStore {
public:
    ProgramStore();
    ~ProgramStore();
    ProgramStore(const ProgramStore &) = delete;
    ProgramStore &operator=(const ProgramStore &) = delete;

    // The main store.
    Connection &data() { return data_; }
    const Connection &data() const { return data_; }
    // The report store, apart from the main store (see ReportStore).
    Connection &reports() { return reports_; }

    // Opens the store chosen in the home's login.ini: the database server
    // named there, or else rpt/ERP.MDB below the program's home, created with
    // its tables and first rows when the file does not exist. Empty text on
    // success, otherwise why it could not be opened. An existing file is only
    // changed to add what this version needs and an earlier one did not make
    // (StoreSchema::upgrade).
    QString open();

    // Releases both connections (the main window does this when it closes).
    void release();

    // How to open another connection on the store that open() opened last
    // (the same file or server database), for work in another thread: the
    // function keeps its own copy of where the store is. It throws DbError.
    std::function<void(Connection &)> connector() const;

private:
    Connection data_;
    Connection reports_;
    QString file_;                        // the embedded store opened last
    std::optional<ServerAddress> server_; // or the server
};
