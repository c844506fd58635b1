import { useEffect, useRef } from "react";

/** Tells a form's pending answer whether its panel is still there to show it. */
export function useMounted(): React.RefObject<boolean> {
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
