#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// An order (任务单): a planned pour of one mix for one site and part of the
// works, under a number of its own, that trucks are sent against until it is
// delivered. Its fields are texts as typed, except the planned volume (a
// number as the volume rule reads it), the planned date (yyyymmdd) and the
// planned time (HH:mm), which a save writes in those forms.
struct Order {
    // The fields in the order of the window's boxes; one table (Fields())
    // gives each its caption, column and length.
    enum Field {
        Number,        // 任务单号, given by the first save
        Contract,      // 合同编号
        Contractor,    // 施工单位
        Site,          // 工地名称
        DeliveryPlace, // 交货地点
        BuildingPart,  // 施工部位
        Grade,         // 混凝土标号
        Aggregate,     // 石料颗粒
        Cement,        // 水泥种类
        Slump,         // 塌落度
        Admixture,     // 添加剂
        PourMethod,    // 浇注方式
        MixSheet,      // 配比单号
        PlannedVolume, // 计划方量(M3)
        PlannedDate,   // 计划日期
        PlannedTime,   // 计划时间
        Contact,       // 联系人
        Phone,         // 联系电话
        Remark,        // 备注
        FieldCount
    };

    // What becomes of an order. Open: trucks may still be sent (待发, 进行中,
    // 暂停); 完成 and 取消 end it.
    enum class State { Waiting, Running, Paused, Finished, Cancelled };

    struct FieldInfo {
        Field field;
        const char *caption;
        const char *column; // of PourOrder
        int maxLength;
    };
    static const std::array<FieldInfo, FieldCount> &Fields();
    static QString Caption(int field);
    static QString Column(int field);

    // "待发", "进行中", "暂停", "完成", "取消"; the words the store holds.
    static QString StateText(State state);
    static std::optional<State> StateOf(const QString &text);
    static const QList<State> &States();
    static bool IsOpen(State state) { return state != State::Finished && state != State::Cancelled; }

    // What a save finds wrong with the typed fields; the first of them.
    enum class Problem {
        None,
        NoContractor,      // 施工单位 empty
        NoSite,            // 工地名称 empty
        NoVolume,          // 计划方量 empty
        VolumeNotANumber,  // not a number by the volume rule
        VolumeNotPositive, // 0
        DateNotADate,      // 计划日期
        TimeNotATime,      // 计划时间 neither empty nor a time of day
    };
    struct Check {
        Problem problem = Problem::None;
        Field field = Number; // where the problem is
    };
    // Checks the fields and, when they are good, writes the planned volume,
    // date and time in their stored forms.
    Check Normalise();

    // A planned time as typed: "8:30", "08:30", "8：30" (full-width colon),
    // "0830" or "830"; none when it is no time of day. Empty text is empty.
    static std::optional<QString> TimeText(const QString &typed);

    QString &operator[](int field) { return fields[field]; }
    const QString &operator[](int field) const { return fields[field]; }
    QString number() const { return fields[Number]; }
    QDate plannedDate() const;
    // The state as stored; none for a word that is no state (written by another program).
    std::optional<State> state() const { return StateOf(stateText); }

    std::array<QString, FieldCount> fields;
    QString stateText; // as stored
    QString stateBy;   // who set the state, and when (yyyy-MM-dd HH:mm:ss)
    QString stateAt;
    QString maker;
    QString madeAt;
    QString editor;
    QString editedAt;

    bool operator==(const Order &other) const = default;
};
