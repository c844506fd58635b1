import { callRpc } from "../client";
import type { Membership } from "../types";

export const trackerCompaniesParams = (): Record<string, never> => ({});

export const trackerCompanies = () => callRpc<Membership[]>("tracker_companies", trackerCompaniesParams());
