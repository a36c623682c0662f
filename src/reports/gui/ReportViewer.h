#pragma once

#include <QString>

class ProgramStore;
class QWidget;

// How a list window prints its rows:
//   1. ReportStore::CopyRows(store.reports(), "DeptInfo", {"DeptId", "DeptName", "ParentDept", "Remark"},
//   rows);
//   2. ReportViewer::ShowReport(store, "Dept");
// The report id is a report number of REPORTINFO: "User" for the user list,
// "Dept" for the department list.
namespace ReportViewer {

// Shows the report in the report viewer (ReportWindow), a separate maximized
// top-level window that exists once. When the viewer is open with the same
// report, it reads the report store again and comes to the front; when it
// shows another report, it closes as a person would close it and opens with
// this one. The viewer reads the program's store; a viewer left open over
// another store is closed first. Returns the viewer window.
QWidget *ShowReport(ProgramStore &store, const QString &reportId);

} // namespace ReportViewer
