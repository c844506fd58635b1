import { callRpc } from "../client";
import type { TrackerConfig } from "../types";
import type { CompanyParams } from "./trackerToday";

export const trackerConfigParams = (company: string): CompanyParams => ({ p_company: company });

export const trackerConfig = (company: string) => callRpc<TrackerConfig>("tracker_config", trackerConfigParams(company));
