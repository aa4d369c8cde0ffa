CREATE TABLE t_005_WxExpress_Track (
    TrackID "_INTEGER" NOT NULL,
    CompanyID "_INTEGER",
    WayBillNo "_VARCHAR_30",
    ReceiverAddress "_VARCHAR_200",
    Freight "_NUM_15_2",
    CreationDateTime "_TIMESTAMP",
    Remark "_VARCHAR_500"
)
---
ALTER TABLE t_005_WxExpress_Track ADD CONSTRAINT PK_T_005_WXEXPRESS_TRACK PRIMARY KEY (TrackID)
