#pragma once

#include <QString>

class QWidget;

// How a list window prints its rows:
//   1. ReportStore::CopyRows("DeptInfo", {"DeptId", "DeptName", "ParentDept", "Remark"}, rows);
//   2. ReportViewer::ShowReport("Dept");
// The report id is a report number of REPORTINFO: "User" for the user list,
// "Dept" for the department list.
namespace ReportViewer {

// Shows the report in the report viewer (ReportWindow), a separate maximized
// top-level window that exists once. When the viewer is open with the same
// report, it reads the report store again and comes to the front; when it
// shows another report, it closes as a person would close it and opens with
// this one. Returns the viewer window.
QWidget *ShowReport(const QString &reportId);

} // namespace ReportViewer
