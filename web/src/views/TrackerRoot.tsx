import { nativeBridge } from "../bridge";
import { useTracker } from "../tracker";
import { TrackerScreen } from "./TrackerScreen";

/** The page's only top-level view: the one place that holds the tracker's state. */
export function TrackerRoot() {
  return <TrackerScreen tracker={useTracker()} bridge={nativeBridge} />;
}
