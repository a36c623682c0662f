#pragma once

#include <QDate>
#include <QString>

// One delivery ticket (送货单): the ticket number, the production date and
// the texts of one truck load, each kept exactly as typed or stored (empty
// text included; nothing is checked or trimmed). The ticket window shows
// them in its data boxes txt(0) .. txt(24) and the date picker; box() gives
// a field by its box. Each field is described in TicketFields (caption,
// column, box, print place, ...): a new field is a member here and a row there.
struct Ticket {
    static const int BoxCount; // txt(0) .. txt(24): TicketFields::BoxCount
    // txt(1) .. txt(24) keep at most this many characters, counted as a
    // person counts them (a character outside the basic plane is one).
    static constexpr int MaxCharacters = 80;

    QString number;  // 单据编号, txt(0): "00000001"
    QString date;    // 生产日期, the date picker: yyyymmdd as stored
    QString company; // 公司名称, txt(1): the supplier printed on the ticket
    // 任务单号: the order (任务单) the ticket was delivered against; empty for
    // none. Never typed: the program ties a ticket to its order.
    QString orderNumber;
    // 合同编号: the contract of that order, taken from it when the ticket
    // is saved; empty for a ticket of no order. Never typed.
    QString contractNumber;
    // The ticket body, txt(2) .. txt(24).
    QString mix;               // 混凝土标号: the concrete grade, "C30"
    QString aggregate;         // 石料颗粒: the stone size, "5-25mm"
    QString cement;            // 水泥种类: "P.O42.5"
    QString slump;             // 塌落度: "180±20"
    QString admixture;         // 添加剂
    QString volume;            // 立方米(M3): this load
    QString contractor;        // 施工单位
    QString site;              // 工地名称
    QString buildingPart;      // 施工部位: where the load is poured
    QString mixingPlant;       // 搅拌楼
    QString truck;             // 车号
    QString pouringMethod;     // 浇注方式: "泵送"
    QString writtenDate;       // 日期: a free text, apart from the production date
    QString mixDesignNumber;   // 配比单号
    QString cumulativeVolume;  // 连此车累计砼量(M3): the day's volume up to this load
    QString departureTime;     // 发车时间
    QString unloadingTime;     // 卸货时间
    QString operatorName;      // 操作员
    QString gradingSupervisor; // 级配监督员
    QString arrivalTime;       // 到点时间
    QString unloadedTime;      // 卸完时间
    QString driver;            // 驾驶员
    QString receiptSignature;  // 客户收货签名/盖章

    // The field a data box shows (TicketFields: 0 the number, 1 the
    // company, 2 .. 24 the body in the order above; the production date has
    // no box).
    QString &box(int box);
    const QString &box(int box) const;
    // The caption of a data box ("单据编号", "公司名称", "混凝土标号", ...).
    static QString BoxCaption(int box);

    // The production date as a date; not valid when the text is no date of
    // the date picker's range (from 1601).
    QDate productionDate() const;
    // A date as the production date is stored (yyyymmdd); empty text for no date.
    static QString DateText(const QDate &date);

    bool operator==(const Ticket &other) const = default;
};
