import { callRpc } from "../client";
import type { DayRecord } from "../types";

export interface CompanyParams {
  p_company: string;
}

export const trackerTodayParams = (company: string): CompanyParams => ({ p_company: company });

export const trackerToday = (company: string) => callRpc<DayRecord>("tracker_today", trackerTodayParams(company));
