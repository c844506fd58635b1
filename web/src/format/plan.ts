export type PlanKey = "free" | "starter" | "premium";
export type PlanFeature = "screenshots" | "idleDetection" | "appsAndSites" | "schedules";

const PlanRank: Readonly<Record<PlanKey, number>> = { free: 0, starter: 1, premium: 2 };

/** The lowest plan that has each feature. */
export const PlanFeatureTable: Readonly<Record<PlanFeature, PlanKey>> = Object.freeze({
  screenshots: "starter",
  idleDetection: "starter",
  appsAndSites: "starter",
  schedules: "premium",
});

function rank(plan: string | null | undefined): number | undefined {
  return typeof plan === "string" && Object.hasOwn(PlanRank, plan) ? PlanRank[plan as PlanKey] : undefined;
}

/** A plan outside the known three allows nothing. */
export function planAllows(plan: string | null | undefined, feature: PlanFeature): boolean {
  const have = rank(plan);
  return have !== undefined && have >= PlanRank[PlanFeatureTable[feature]];
}
