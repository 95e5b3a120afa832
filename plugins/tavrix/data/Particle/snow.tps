// Snow: flakes drifting down, swaying as they fall.
(declare init
  (set $numParticles 100)
  (set $useAspect 1)
  (set $relativeTime 1))
(declare particle
  (set $seed (wrap (* (sin (* (+ $particle 1) 45.164)) 2713.17)))
  (set $y (- (* (wrap (+ (* $time 0.08 (+ 0.5 $seed)) $seed)) 1.3) 0.65))
  (set $x (+ (- (* $seed 2) 1) (* 0.03 (sin (+ (* $time 1.5) (* $seed 20))))))
  (set $size (+ 0.003 (* $seed 0.006)))
  (set $fade 0.1))
